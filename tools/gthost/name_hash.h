// The host's 16-bit name hash: CRC-16/XMODEM over the bytes of an upper-cased name.
#pragma once

#include <cstdint>
#include <string>

namespace gthost {

// CRC-16/XMODEM (polynomial 1021h, initial 0, most significant bit first, no
// final inversion) of the bytes as given; "123456789" gives 31C3h.
std::uint16_t Crc16Xmodem(const std::string& bytes);

// Hash of a user or file name as the host keys its indexes: upper-cased first.
std::uint16_t HostNameHash(const std::string& name);

std::string UpperAscii(std::string text);

}  // namespace gthost

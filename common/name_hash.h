// The host's name hash: CRC-16/XMODEM (polynomial 1021h, initial value 0,
// most significant bit first, no final inversion; check value 31C3h over
// "123456789"). Keys the hashed index files of users and files.
#pragma once

#include <cstdint>
#include <string>

uint16_t NameHash(const std::string& text);

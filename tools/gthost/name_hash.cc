// CRC-16/XMODEM name hash of the host's index files.
#include "tools/gthost/name_hash.h"

namespace gthost {

std::uint16_t Crc16Xmodem(const std::string& bytes) {
  unsigned crc = 0;
  for (unsigned char c : bytes) {
    crc ^= static_cast<unsigned>(c) << 8;
    for (int bit = 0; bit < 8; ++bit)
      crc = (crc & 0x8000) ? ((crc << 1) ^ 0x1021) : (crc << 1);
    // Bits shifted above the sixteenth never affect the 8000h test, so one cut per byte is enough.
    crc &= 0xFFFF;
  }
  return static_cast<std::uint16_t>(crc);
}

std::string UpperAscii(std::string text) {
  // Only a to z change; other bytes, accented letters included, are hashed as they are.
  for (char& c : text)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return text;
}

std::uint16_t HostNameHash(const std::string& name) { return Crc16Xmodem(UpperAscii(name)); }

}  // namespace gthost

// CRC-16/XMODEM, bit by bit: the names hashed are short.
#include "common/name_hash.h"

uint16_t NameHash(const std::string& text) {
  uint16_t crc = 0;
  for (unsigned char byte : text) {
    crc ^= static_cast<uint16_t>(byte << 8);
    for (int bit = 0; bit < 8; ++bit) {
      crc = (crc & 0x8000) ? static_cast<uint16_t>((crc << 1) ^ 0x1021) : static_cast<uint16_t>(crc << 1);
    }
  }
  return crc;
}

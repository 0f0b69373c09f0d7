// Whole numbers in Microsoft Binary Format.
#include "qwk/msbin.h"

#include "common/le_fields.h"

std::array<uint8_t, 4> ToMsbin(uint32_t value) {
  std::array<uint8_t, 4> bytes{};
  if (value == 0) return bytes;
  uint32_t exponent = 0x98;  // a value with its top bit at bit 23 as it stands
  while (value & 0xFF000000u) {
    value >>= 1;
    ++exponent;
  }
  while (!(value & 0x00800000u)) {
    value <<= 1;
    --exponent;
  }
  value &= ~0x00800000u;  // the implied leading one; the bit becomes the sign, 0
  PutU32(bytes.data(), 0, value | (exponent << 24));
  return bytes;
}

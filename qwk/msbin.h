// Microsoft Binary Format single precision, the number form of the QWK
// index files: byte 3 the exponent (bias 128 + 24 for a whole number),
// bytes 0..2 the mantissa lowest byte first, its leading one implied and
// its top bit the sign.
#pragma once

#include <array>
#include <cstdint>

// The 4 bytes of a whole number: 2 -> 00 00 00 82, 100 -> 00 00 48 87.
std::array<uint8_t, 4> ToMsbin(uint32_t value);

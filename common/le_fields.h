// Little-endian field access for the fixed records of the host and the door.
// Every record is decoded and encoded byte by byte through these helpers.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

inline uint8_t GetU8(const uint8_t* bytes, size_t offset) { return bytes[offset]; }

inline uint16_t GetU16(const uint8_t* bytes, size_t offset) {
  return static_cast<uint16_t>(bytes[offset] | (bytes[offset + 1] << 8));
}

inline uint32_t GetU32(const uint8_t* bytes, size_t offset) {
  return static_cast<uint32_t>(bytes[offset]) | (static_cast<uint32_t>(bytes[offset + 1]) << 8) |
         (static_cast<uint32_t>(bytes[offset + 2]) << 16) |
         (static_cast<uint32_t>(bytes[offset + 3]) << 24);
}

inline void PutU8(uint8_t* bytes, size_t offset, uint8_t value) { bytes[offset] = value; }

inline void PutU16(uint8_t* bytes, size_t offset, uint16_t value) {
  bytes[offset] = static_cast<uint8_t>(value);
  bytes[offset + 1] = static_cast<uint8_t>(value >> 8);
}

inline void PutU32(uint8_t* bytes, size_t offset, uint32_t value) {
  for (int i = 0; i < 4; ++i) bytes[offset + i] = static_cast<uint8_t>(value >> (8 * i));
}

// A fixed NUL-padded field of n bytes: the characters before the first NUL,
// or all n when there is none.
std::string GetFixedText(const uint8_t* bytes, size_t offset, size_t n);
// The same into text, whose storage is kept: a record decoded again and
// again into one variable makes no new strings.
void AssignFixedText(std::string& text, const uint8_t* bytes, size_t offset, size_t n);

// Stores text into a fixed field of n bytes: cut to n, the rest NUL.
void PutFixedText(uint8_t* bytes, size_t offset, size_t n, const std::string& text);

// A CountedString of capacity n at offset: one length byte (cut to n when it
// claims more) followed by n character bytes.
std::string GetCounted(const uint8_t* bytes, size_t offset, size_t n);

// Stores a CountedString of capacity n: length byte, text cut to n, the
// unused character bytes NUL.
void PutCounted(uint8_t* bytes, size_t offset, size_t n, const std::string& text);

// Fixed-field and counted-string access for records.
#include "common/le_fields.h"

#include <algorithm>
#include <cstring>

// Copies text between strings and fixed byte ranges of a record, with the capacity n limiting the
// copy both ways. The caller's buffer must cover the whole field: n bytes from offset for fixed
// text, n + 1 for a counted string.
std::string GetFixedText(const uint8_t* bytes, size_t offset, size_t n) {
  std::string text;
  AssignFixedText(text, bytes, offset, n);
  return text;
}

void AssignFixedText(std::string& text, const uint8_t* bytes, size_t offset, size_t n) {
  const char* start = reinterpret_cast<const char*>(bytes + offset);
  text.assign(start, strnlen(start, n));
}

void PutFixedText(uint8_t* bytes, size_t offset, size_t n, const std::string& text) {
  size_t length = std::min(n, text.size());
  std::copy_n(text.begin(), length, bytes + offset);
  // Clearing the tail removes older text: "AB" stored over "WXYZ" leaves A, B and two NULs.
  std::fill(bytes + offset + length, bytes + offset + n, 0);
}

std::string GetCounted(const uint8_t* bytes, size_t offset, size_t n) {
  size_t length = std::min<size_t>(bytes[offset], n);
  return std::string(reinterpret_cast<const char*>(bytes + offset + 1), length);
}

void PutCounted(uint8_t* bytes, size_t offset, size_t n, const std::string& text) {
  size_t length = std::min(n, text.size());
  // One byte holds the length, so n must stay within 255.
  bytes[offset] = static_cast<uint8_t>(length);
  std::copy_n(text.begin(), length, bytes + offset + 1);
  std::fill(bytes + offset + 1 + length, bytes + offset + 1 + n, 0);
}

// Little-endian byte helpers for the host's record files, kept apart from the
// door's own helpers so that a fault in one is not copied into the other.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace gthost {

using Bytes = std::vector<std::uint8_t>;

inline void Put8(Bytes& b, std::size_t at, unsigned v) { b.at(at) = static_cast<std::uint8_t>(v); }

inline void Put16(Bytes& b, std::size_t at, unsigned v) {
  b.at(at) = static_cast<std::uint8_t>(v & 0xFF);
  b.at(at + 1) = static_cast<std::uint8_t>((v >> 8) & 0xFF);
}

inline void Put32(Bytes& b, std::size_t at, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) b.at(at + i) = static_cast<std::uint8_t>((v >> (8 * i)) & 0xFF);
}

inline unsigned Get8(const Bytes& b, std::size_t at) { return b.at(at); }

inline unsigned Get16(const Bytes& b, std::size_t at) {
  return static_cast<unsigned>(b.at(at)) | (static_cast<unsigned>(b.at(at + 1)) << 8);
}

inline std::uint32_t Get32(const Bytes& b, std::size_t at) {
  std::uint32_t v = 0;
  for (int i = 3; i >= 0; --i) v = (v << 8) | b.at(at + i);
  return v;
}

// A fixed field of n bytes: the text, cut to n, then NUL bytes.
inline void PutFixed(Bytes& b, std::size_t at, std::size_t n, const std::string& text) {
  for (std::size_t i = 0; i < n; ++i)
    b.at(at + i) = i < text.size() ? static_cast<std::uint8_t>(text[i]) : 0;
}

// The characters of a fixed field before its first NUL (all n when there is none).
inline std::string GetFixed(const Bytes& b, std::size_t at, std::size_t n) {
  std::string s;
  for (std::size_t i = 0; i < n && b.at(at + i) != 0; ++i) s += static_cast<char>(b.at(at + i));
  return s;
}

// A counted string: one length byte, then up to n characters.
inline void PutCounted(Bytes& b, std::size_t at, std::size_t n, const std::string& text) {
  std::size_t len = text.size() < n ? text.size() : n;
  b.at(at) = static_cast<std::uint8_t>(len);
  for (std::size_t i = 0; i < n; ++i)
    b.at(at + 1 + i) = i < len ? static_cast<std::uint8_t>(text[i]) : 0;
}

inline std::string GetCounted(const Bytes& b, std::size_t at, std::size_t n) {
  std::size_t len = b.at(at) < n ? b.at(at) : n;
  std::string s;
  for (std::size_t i = 0; i < len; ++i) s += static_cast<char>(b.at(at + 1 + i));
  return s;
}

// Record n of a file of fixed-size records; the caller has checked that the
// file holds it.
inline Bytes RecordBytes(const Bytes& file, std::size_t size, std::size_t n) {
  return Bytes(file.begin() + static_cast<std::ptrdiff_t>(n * size),
               file.begin() + static_cast<std::ptrdiff_t>((n + 1) * size));
}

}  // namespace gthost

// Walking an ARJ archive's headers and writing them again with flat names.
//
// Layout (little-endian), main header first, then one per member, then a
// header of size 0:
//   0  2  mark 60h EAh
//   2  2  basic header size (0 ends the archive)
//   4  n  basic header: the first header (its own size in byte 0), then the
//         name and the comment, each ended by NUL
//   4+n 4 CRC-32 of the basic header
//   then extended headers (2-byte size, data, CRC-32) up to a size of 0,
//   then, for a member, its compressed bytes.
// In a member's first header, offset 12 holds the compressed size (4 bytes)
// and offset 24 the position of the name after its folders (2 bytes).
#include "dosbin/arj_names.h"

#include <cstdint>

#include "common/le_fields.h"
#include "dosbin/crc32.h"
#include "dosbin/host_paths.h"

namespace {

constexpr size_t MarkSize = 4;           // mark and basic header size
constexpr size_t BasicCrcSize = 4;
constexpr size_t FirstHeaderMinimum = 30;
constexpr size_t CompressedSizeAt = 12;
constexpr size_t NameStartAt = 24;
constexpr size_t BasicHeaderLimit = 2600;  // arj's own largest

const uint8_t* Bytes(const std::string& text, size_t at) {
  return reinterpret_cast<const uint8_t*>(text.data()) + at;
}

void AppendLe(std::string& out, uint32_t value, int count) {
  for (int i = 0; i < count; ++i) out.push_back(static_cast<char>((value >> (8 * i)) & 0xFF));
}

// One header as read: the basic header, and the bytes that follow it up to
// the next header (extended headers, a member's data).
struct ArjHeader {
  std::string Basic;
  std::string Rest;
};

// Reads the header at pos; false at a damaged one. basic is empty at the end.
bool ReadHeader(const std::string& archive, size_t& pos, bool member, ArjHeader& header) {
  if (pos + MarkSize > archive.size() || GetU16(Bytes(archive, pos), 0) != 0xEA60) return false;
  size_t size = GetU16(Bytes(archive, pos), 2);
  pos += MarkSize;
  if (size == 0) {
    header = {};
    return true;
  }
  if (size > BasicHeaderLimit || pos + size + BasicCrcSize > archive.size()) return false;
  header.Basic = archive.substr(pos, size);
  if (GetU32(Bytes(archive, pos + size), 0) != Crc32(header.Basic)) return false;
  pos += size + BasicCrcSize;
  size_t restStart = pos;
  for (;;) {
    if (pos + 2 > archive.size()) return false;
    size_t extended = GetU16(Bytes(archive, pos), 0);
    pos += 2;
    if (extended == 0) break;
    pos += extended + BasicCrcSize;
  }
  if (member) {
    if (header.Basic.size() < FirstHeaderMinimum) return false;
    pos += GetU32(Bytes(header.Basic, 0), CompressedSizeAt);
  }
  if (pos > archive.size()) return false;
  header.Rest = archive.substr(restStart, pos - restStart);
  return true;
}

// The member's basic header under its flat name; "" when none is left.
std::string FlatBasicHeader(const std::string& basic) {
  size_t first = static_cast<uint8_t>(basic[0]);
  if (first < FirstHeaderMinimum || first >= basic.size()) return "";
  size_t nameEnd = basic.find('\0', first);
  if (nameEnd == std::string::npos) return "";
  size_t commentEnd = basic.find('\0', nameEnd + 1);
  if (commentEnd == std::string::npos) return "";
  // arj also spins on ".." inside a name ("..........TX"), which no DOS
  // name holds anyway.
  std::string name = FlatName(basic.substr(first, nameEnd - first));
  if (name.empty() || name.find("..") != std::string::npos) return "";
  std::string flat = basic.substr(0, first);
  PutU16(reinterpret_cast<uint8_t*>(flat.data()), NameStartAt, 0);
  flat += name + '\0' + basic.substr(nameEnd + 1, commentEnd - nameEnd);
  return flat;
}

void AppendHeader(std::string& out, const std::string& basic, const std::string& rest) {
  AppendLe(out, 0xEA60, 2);
  AppendLe(out, static_cast<uint32_t>(basic.size()), 2);
  out += basic;
  AppendLe(out, Crc32(basic), 4);
  out += rest;
}

}  // namespace

bool FlattenArjNames(const std::string& archive, std::string& flattened) {
  flattened.clear();
  size_t pos = 0;
  ArjHeader header;
  if (!ReadHeader(archive, pos, false, header) || header.Basic.empty()) return false;
  AppendHeader(flattened, header.Basic, header.Rest);
  for (;;) {
    if (!ReadHeader(archive, pos, true, header)) return false;
    if (header.Basic.empty()) break;
    std::string flat = FlatBasicHeader(header.Basic);
    if (!flat.empty()) AppendHeader(flattened, flat, header.Rest);
  }
  AppendLe(flattened, 0xEA60, 2);
  AppendLe(flattened, 0, 2);
  return true;
}

// The host's file database FILES.CTL: 112-byte records, one per file of the
// host's file areas, found through the hashed index FILES.IDX by the
// upper-cased file name. The door only reads it.
//
// FileRecord, little-endian (the other bytes are the host's own):
//   offset size field
//        1   31 Name: the file name, NUL-padded
//       32   61 Folder: the file's folder ending in "\", NUL-padded
//       93    4 TagNumber: written before the file's path into the tag list
#pragma once

#include <cstdint>
#include <string>

constexpr uint32_t FileRecordSize = 112;

namespace FileLayout {
constexpr size_t Name = 1;
constexpr size_t NameWidth = 31;
constexpr size_t Folder = 32;
constexpr size_t FolderWidth = 61;
constexpr size_t TagNumber = 93;
static_assert(Name + NameWidth == Folder && Folder + FolderWidth == TagNumber);
static_assert(TagNumber + 4 <= FileRecordSize);
}  // namespace FileLayout

struct FileRecord {
  std::string Name;        // "PROGRAM.ZIP"
  std::string Folder;      // "C:\GT\FILES\UPLOADS\"
  uint32_t TagNumber = 0;  // 12345
};

void DecodeFileRecord(const uint8_t* bytes, FileRecord& record);

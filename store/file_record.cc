// FILES.CTL records.
#include "store/file_record.h"

#include "common/le_fields.h"

// Reads as far as offset 96 (the tag number's last byte), so bytes must hold at least 97.
void DecodeFileRecord(const uint8_t* bytes, FileRecord& record) {
  record.Name = GetFixedText(bytes, FileLayout::Name, FileLayout::NameWidth);
  record.Folder = GetFixedText(bytes, FileLayout::Folder, FileLayout::FolderWidth);
  record.TagNumber = GetU32(bytes, FileLayout::TagNumber);
}

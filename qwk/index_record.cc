// Encoding of index entries.
#include "qwk/index_record.h"

#include <algorithm>

#include "common/text.h"
#include "qwk/msbin.h"

// An entry keeps just the low byte of the conference, so 44 and 300 both store 44, while the file
// name is built from the full number.
IndexRecordBytes EncodeIndexRecord(uint32_t headerBlock, int conference) {
  IndexRecordBytes record{};
  std::array<uint8_t, 4> block = ToMsbin(headerBlock);
  std::copy(block.begin(), block.end(), record.begin() + IndexLayout::Block);
  record[IndexLayout::Conference] = static_cast<uint8_t>(conference & 0xFF);
  return record;
}

std::string IndexFileName(int conference) { return ZeroPad(IntToText(conference), 3) + ".NDX"; }

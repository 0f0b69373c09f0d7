// Scanning a board for a copy of a reply.
#include "rep/duplicate_scan.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "common/le_fields.h"
#include "session/fatal.h"
#include "terminal/terminal.h"

namespace {

constexpr uint32_t RunRecords = 512;  // 64 KB a read
constexpr uint16_t SpinnerEvery = 50;

// From, To and Subject lie side by side; Date and Time follow with the
// netmail net between them.
constexpr size_t NamesAt = HeaderLayout::From;
constexpr size_t NamesWidth = 3 * HeaderLayout::NameWidth;
static_assert(HeaderLayout::To == NamesAt + HeaderLayout::NameWidth);
static_assert(HeaderLayout::Subject == HeaderLayout::To + HeaderLayout::NameWidth);

bool SameMessage(const uint8_t* record, const uint8_t* wanted) {
  return std::memcmp(record + NamesAt, wanted + NamesAt, NamesWidth) == 0 &&
         std::memcmp(record + HeaderLayout::Date, wanted + HeaderLayout::Date, HeaderLayout::DateWidth) == 0 &&
         std::memcmp(record + HeaderLayout::Time, wanted + HeaderLayout::Time, HeaderLayout::TimeWidth) == 0;
}

}  // namespace

bool FindDuplicate(HeaderFile& headers, uint32_t from, uint32_t to, const MessageHeader& header, bool spinner,
                   MessageHeader* found) {
  uint8_t wanted[MessageHeaderSize];
  EncodeMessageHeader(header, wanted);
  std::vector<uint8_t> run(static_cast<size_t>(RunRecords) * MessageHeaderSize);
  NoteFileName(headers.File.Name);
  for (uint32_t at = from; at < to;) {
    DosSeekRecord(headers.File, at);
    CheckIo();
    uint32_t got = 0;
    DosReadRecords(headers.File, run.data(), std::min(RunRecords, to - at), got);
    CheckIo();
    if (got == 0) break;
    for (uint32_t k = 0; k < got; ++k) {
      const uint8_t* record = run.data() + static_cast<size_t>(k) * MessageHeaderSize;
      if (spinner && GetU16(record, HeaderLayout::Number) % SpinnerEvery == 0) ShowSpinner();
      if (!SameMessage(record, wanted)) continue;
      if (found) DecodeMessageHeader(record, *found);
      return true;
    }
    at += got;
  }
  return false;
}

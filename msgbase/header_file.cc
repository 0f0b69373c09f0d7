// MESSAGE.CTL access for scans and postings.
#include "msgbase/header_file.h"

#include <algorithm>

#include "session/close_file.h"
#include "session/control_file.h"
#include "session/door_config.h"
#include "session/fatal.h"
#include "session/shared_records.h"

namespace {

constexpr uint32_t RecordsAhead = 32;

void DropReadAhead(HeaderFile& headers) {
  headers.AheadCount = 0;
  headers.AheadUsed = 0;
}

// After a transfer of MESSAGE.CTL: a failure names it, not the text file
// noted since it was opened.
void CheckHeaderIo(const HeaderFile& headers, int result) {
  if (result != DosOk) NoteFileName(headers.File.Name);
  CheckIo(result);
}

// Reads the next run of records from Position on.
void ReadAhead(HeaderFile& headers) {
  uint32_t wanted = std::min(RecordsAhead, headers.RecordCount - headers.Position);
  headers.Ahead.resize(static_cast<size_t>(RecordsAhead) * MessageHeaderSize);
  uint32_t got = 0;
  CheckHeaderIo(headers, DosReadRecordsAt(headers.File, headers.Position, headers.Ahead.data(), wanted, got));
  if (got == 0) {
    // The file shrank since it was opened: its end is here.
    headers.RecordCount = headers.Position;
  }
  headers.AheadCount = got;
  headers.AheadUsed = 0;
}

}  // namespace

void OpenHeaders(HeaderFile& headers, int conference) {
  const ConferenceEntry& entry = Conferences[conference];
  OpenControlFile(headers.File, entry.BoardFolder, MessageCtlFile, MessageHeaderSize);
  CheckIo(DosRecordCount(headers.File, headers.RecordCount));
  headers.BaseNumber = entry.BaseNumber;
  headers.Position = 0;
  DropReadAhead(headers);
}

void SeekMessage(HeaderFile& headers, uint16_t m) {
  headers.Position = m > headers.BaseNumber ? static_cast<uint32_t>(m - headers.BaseNumber) : 0;
  DropReadAhead(headers);
}

bool ReadHeader(HeaderFile& headers, MessageHeader& header) {
  if (headers.Position >= headers.RecordCount) return false;
  if (headers.AheadUsed == headers.AheadCount) ReadAhead(headers);
  if (headers.AheadCount == 0) return false;
  DecodeMessageHeader(headers.Ahead.data() + static_cast<size_t>(headers.AheadUsed) * MessageHeaderSize,
                      header);
  ++headers.AheadUsed;
  ++headers.Position;
  return true;
}

// The records read ahead stay valid: only the one already taken changes.
void RewriteHeader(HeaderFile& headers, const MessageHeader& header) {
  uint8_t record[MessageHeaderSize];
  EncodeMessageHeader(header, record);
  CheckHeaderIo(headers, DosWriteRecordsAt(headers.File, headers.Position - 1, record, 1));
}

void MarkReceived(HeaderFile& headers, MessageHeader& header) {
  if (header.Flags & FlagReceived) return;
  header.Flags |= FlagReceived;
  // The copy in hand was read ahead and may be older than the record:
  // another door may have linked a reply into it since, and writing the
  // copy back would undo that. The mark goes into the record as it is now,
  // read again under the lock every door takes to change a board's records.
  uint32_t record = headers.Position - 1;
  uint8_t bytes[MessageHeaderSize];
  uint32_t got = 0;
  LockNewRecords(headers.File, HeaderLockRounds);
  CheckHeaderIo(headers, DosReadRecordsAt(headers.File, record, bytes, 1, got));
  if (got == 1 && (bytes[HeaderLayout::Flags] & FlagReceived) == 0) {
    bytes[HeaderLayout::Flags] |= FlagReceived;
    CheckHeaderIo(headers, DosWriteRecordsAt(headers.File, record, bytes, 1));
  }
  UnlockNewRecords(headers.File);
}

uint16_t RecordMessageNumber(const HeaderFile& headers) {
  uint32_t record = headers.Position == 0 ? 0 : headers.Position - 1;
  return static_cast<uint16_t>(headers.BaseNumber + record);
}

void CloseHeaders(HeaderFile& headers) {
  CloseIfOpen(headers.File);
  DropReadAhead(headers);
}

// MESSAGE.CTL access for scans and postings.
#include "msgbase/header_file.h"

#include "session/door_config.h"
#include "session/fatal.h"
#include "store/user_msg.h"

void OpenHeaders(HeaderFile& headers, int conference) {
  const ConferenceEntry& entry = Conferences[conference];
  std::string name = ControlFileName(entry.BoardFolder, MessageCtlFile);
  SetShareRetry(MessageCtlFile);
  NoteFileName(DosFullPath(name));
  DosOpenRecords(headers.File, name, MessageHeaderSize);
  CheckIo();
  DosRecordCount(headers.File, headers.RecordCount);
  CheckIo();
  headers.BaseNumber = entry.BaseNumber;
  headers.Position = 0;
}

void SeekMessage(HeaderFile& headers, uint16_t m) {
  headers.Position = m > headers.BaseNumber ? static_cast<uint32_t>(m - headers.BaseNumber) : 0;
  if (headers.Position >= headers.RecordCount) return;  // nothing to read there
  DosSeekRecord(headers.File, headers.Position);
  CheckIo();
}

bool ReadHeader(HeaderFile& headers, MessageHeader& header) {
  if (headers.Position >= headers.RecordCount) return false;
  uint8_t record[MessageHeaderSize];
  DosReadRecord(headers.File, record);
  CheckIo();
  ++headers.Position;
  DecodeMessageHeader(record, header);
  return true;
}

void RewriteHeader(HeaderFile& headers, const MessageHeader& header) {
  uint8_t record[MessageHeaderSize];
  EncodeMessageHeader(header, record);
  DosSeekRecord(headers.File, headers.Position - 1);
  CheckIo();
  DosWriteRecord(headers.File, record);
  CheckIo();
}

void MarkReceived(HeaderFile& headers, MessageHeader& header) {
  if (header.Flags & FlagReceived) return;
  header.Flags |= FlagReceived;
  RewriteHeader(headers, header);
}

uint16_t RecordMessageNumber(const HeaderFile& headers) {
  uint32_t record = headers.Position == 0 ? 0 : headers.Position - 1;
  return static_cast<uint16_t>(headers.BaseNumber + record);
}

void CloseHeaders(HeaderFile& headers) {
  if (DosIsOpen(headers.File)) DosClose(headers.File);
}

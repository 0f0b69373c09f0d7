// Appending postings and linking replies.
#include "msgbase/message_append.h"

#include "common/le_fields.h"
#include "msgbase/header_file.h"
#include "msgbase/message_text.h"
#include "session/door_config.h"
#include "session/fatal.h"

namespace {
constexpr size_t ControlNumberOffset = 1;  // BaseNumber in record 0

// Opens the text file of the new message for writing.
void OpenNewText(MessageAppend& append, const std::string& boardFolder) {
  TextMode mode = CurrentTextMode();
  std::string path = TextFileName(boardFolder, mode, append.Number);
  NoteFileName(DosFullPath(path));
  if (mode == TextMode::PerMessage) {
    DosCreateText(append.Text, path);
    CheckIo();
    return;
  }
  if (DosAppendText(append.Text, path) != DosOk) {
    NoteFileName(DosFullPath(path));
    DosCreateText(append.Text, path);
    CheckIo();
  }
  AppendLine(append, MessageMarker(append.Number));
}
}  // namespace

void StartAppend(MessageAppend& append, int conference, MessageHeader& header) {
  ConferenceEntry& entry = Conferences[conference];
  HeaderFile headers;
  OpenHeaders(headers, conference);
  uint8_t control[MessageHeaderSize];
  DosReadRecord(headers.File, control);
  CheckIo();
  uint16_t base = GetU16(control, ControlNumberOffset);
  DosRecordCount(headers.File, headers.RecordCount);
  CheckIo();
  entry.HighMessage = static_cast<uint16_t>(headers.RecordCount + base - 1 + 1);
  header.Number = entry.HighMessage;
  uint8_t record[MessageHeaderSize];
  EncodeMessageHeader(header, record);
  DosSeekRecord(headers.File, headers.RecordCount);
  CheckIo();
  DosWriteRecord(headers.File, record);
  CheckIo();
  CloseHeaders(headers);
  append.Number = header.Number;
  OpenNewText(append, entry.BoardFolder);
}

void AppendLine(MessageAppend& append, const std::string& line) {
  DosWriteLine(append.Text, line);
  CheckIo();
}

void FinishAppend(MessageAppend& append) {
  if (DosIsOpen(append.Text)) DosClose(append.Text);
}

uint16_t AppendMessage(int conference, MessageHeader& header, const std::vector<std::string>& lines) {
  MessageAppend append;
  StartAppend(append, conference, header);
  for (const std::string& line : lines) AppendLine(append, line);
  FinishAppend(append);
  return append.Number;
}

void LinkReply(int conference, uint16_t referenced, uint16_t newNumber) {
  HeaderFile headers;
  OpenHeaders(headers, conference);
  // Record 0 is the board's control record, not a message: never link into it.
  if (referenced > headers.BaseNumber) {
    SeekMessage(headers, referenced);
    MessageHeader header;
    if (ReadHeader(headers, header)) {
      uint16_t* links[] = {&header.ReplyLink1, &header.ReplyLink2, &header.ReplyLink3};
      for (uint16_t* link : links) {
        if (*link != 0) continue;
        *link = newNumber;
        RewriteHeader(headers, header);
        break;
      }
    }
  }
  CloseHeaders(headers);
}

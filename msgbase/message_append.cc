// Appending postings and linking replies.
#include "msgbase/message_append.h"

#include <algorithm>

#include "common/le_fields.h"
#include "msgbase/message_text.h"
#include "session/door_config.h"
#include "session/fatal.h"
#include "session/shared_records.h"

namespace {

constexpr uint32_t HighestNumber = 0xFFFF;
constexpr int LockRounds = 30;  // sharing retries in a row before giving up

// The text file of a message being appended, and how to take it back.
struct NewText {
  std::string Path;
  DosFile File;
  bool Made = false;      // the posting created the file
  bool Appended = false;  // packed: opened for appending at OldSize
  uint32_t OldSize = 0;
};

// The first failure of a posting, kept while it is taken back.
struct PostingFault {
  int Code = DosOk;
  std::string FileName;
};

bool Failed(PostingFault& fault) {
  if (fault.Code != DosOk) return true;
  fault.Code = DosIoResult();
  return fault.Code != DosOk;
}

// Cuts an open file of one-byte records back to size bytes.
void CutAt(DosFile& bytes, uint32_t size) {
  if (DosSeekRecord(bytes, size) == DosOk) DosTruncate(bytes);
}

// Cuts a packed file back to the texts of the messages before number, so
// that what a door that died while posting left there is gone before the
// new text goes in. Leaves OldSize at the cut and tells whether the kept
// part lacks an end to its last line.
bool CutPackedFile(NewText& text, PostingFault& fault, uint16_t number, uint32_t size) {
  DosFile bytes;
  if (DosOpenRecords(bytes, text.Path, 1) != DosOk) return false;
  std::string held(size, '\0');
  uint32_t got = 0;
  DosReadRecords(bytes, reinterpret_cast<uint8_t*>(held.data()), size, got);
  held.resize(got);
  size_t kept = Failed(fault) ? got : PackedTextKept(held, number);
  if (kept < got) CutAt(bytes, static_cast<uint32_t>(kept));
  Failed(fault);
  DosClose(bytes);
  Failed(fault);
  text.OldSize = static_cast<uint32_t>(kept);
  return kept > 0 && held[kept - 1] != '\n' && held[kept - 1] != '\r';
}

void OpenNewText(NewText& text, PostingFault& fault, const std::string& boardFolder, uint16_t number) {
  TextMode mode = CurrentTextMode();
  text.Path = TextFileName(boardFolder, mode, number);
  fault.FileName = DosFullPath(text.Path);
  // Only a file that is not there is made anew; a packed file that cannot
  // be sized is a fault, never emptied.
  uint32_t size = 0;
  int sized = mode == TextMode::Packed ? DosFileSize(text.Path, size) : DosFileNotFound;
  bool lineOpen = false;
  if (sized == DosOk) {
    lineOpen = CutPackedFile(text, fault, number, size);
    if (!Failed(fault)) text.Appended = DosAppendText(text.File, text.Path) == DosOk;
  } else if (sized == DosFileNotFound) {
    text.Made = DosCreateText(text.File, text.Path) == DosOk;
  }
  // A last line another program left without its CR LF would swallow the marker.
  if (!Failed(fault) && lineOpen) DosWriteText(text.File, "\r\n");
  if (!Failed(fault) && mode == TextMode::Packed) DosWriteLine(text.File, MessageMarker(number));
  Failed(fault);
}

// Removes a file the posting made, or cuts a packed file back to its old size.
void TakeBackText(NewText& text) {
  if (DosIsOpen(text.File)) DosClose(text.File);
  if (text.Made) DosDeleteFile(text.Path);
  if (!text.Appended) return;
  DosFile bytes;
  if (DosOpenRecords(bytes, text.Path, 1) != DosOk) return;
  CutAt(bytes, text.OldSize);
  DosClose(bytes);
}

void TakeBackHeader(HeaderFile& headers) {
  if (DosSeekRecord(headers.File, headers.RecordCount) == DosOk) DosTruncate(headers.File);
}

}  // namespace

void LockHeaders(HeaderFile& headers) {
  // Another door holds the lock for one append at a time, but a busy or
  // loaded machine may keep it past one sharing retry: a door that gave up
  // would end with the rest of its packet unposted, so it tries a while.
  LockNewRecords(headers.File, LockRounds);
  NoteFileName(headers.File.Name);
  DosRecordCount(headers.File, headers.RecordCount);
  CheckIo();
}

void UnlockHeaders(HeaderFile& headers) { UnlockNewRecords(headers.File); }

uint16_t AppendLocked(HeaderFile& headers, int conference, MessageHeader& header,
                      const std::vector<std::string>& lines) {
  ConferenceEntry& entry = Conferences[conference];
  NoteFileName(headers.File.Name);
  DosSeekRecord(headers.File, 0);
  CheckIo();
  uint8_t control[MessageHeaderSize];
  DosReadRecord(headers.File, control);
  CheckIo();
  uint16_t base = GetU16(control, 1);  // BaseNumber in the control record
  if (headers.RecordCount + base > HighestNumber) FatalError("message base full [" + entry.BoardFolder + "]");
  header.Number = static_cast<uint16_t>(headers.RecordCount + base);

  PostingFault fault;
  NewText text;
  OpenNewText(text, fault, entry.BoardFolder, header.Number);
  for (size_t i = 0; i < lines.size() && !Failed(fault); ++i) DosWriteLine(text.File, lines[i]);
  if (!Failed(fault)) DosClose(text.File);
  if (!Failed(fault)) {
    fault.FileName = headers.File.Name;
    uint8_t record[MessageHeaderSize];
    EncodeMessageHeader(header, record);
    DosSeekRecord(headers.File, headers.RecordCount);
    if (!Failed(fault)) DosWriteRecord(headers.File, record);
    if (Failed(fault)) TakeBackHeader(headers);
  }
  if (fault.Code != DosOk) {
    TakeBackText(text);
    CloseHeaders(headers);  // gives the lock back to the other doors at once
    NoteFileName(fault.FileName);
    FatalIoError(fault.Code);
  }
  ++headers.RecordCount;
  entry.HighMessage = header.Number;
  return header.Number;
}

uint16_t AppendMessage(int conference, MessageHeader& header, const std::vector<std::string>& lines) {
  HeaderFile headers;
  OpenHeaders(headers, conference);
  LockHeaders(headers);
  uint16_t number = AppendLocked(headers, conference, header, lines);
  UnlockHeaders(headers);
  CloseHeaders(headers);
  return number;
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
      bool linked = std::any_of(std::begin(links), std::end(links), [&](uint16_t* link) { return *link == newNumber; });
      for (uint16_t* link : links) {
        if (linked || *link != 0) continue;
        *link = newNumber;
        RewriteHeader(headers, header);
        break;
      }
    }
  }
  CloseHeaders(headers);
}

// Appending postings and linking replies.
#include "msgbase/message_append.h"

#include <algorithm>

#include "common/le_fields.h"
#include "msgbase/message_text.h"
#include "session/close_file.h"
#include "session/door_config.h"
#include "session/fatal.h"
#include "session/shared_records.h"

namespace {

constexpr uint32_t HighestNumber = 0xFFFF;

// A board of count records after base has no number left for another
// message: the next would pass 65535 rather than wrap to 0.
bool NumbersUsedUp(uint32_t count, uint32_t base) { return count + base > HighestNumber; }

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

// Keeps the result of a step of the posting unless an earlier one failed.
void NoteResult(PostingFault& fault, int result) {
  if (fault.Code == DosOk) fault.Code = result;
}

bool Failed(const PostingFault& fault) { return fault.Code != DosOk; }

// Cuts an open file of one-byte records back to size bytes; the first error, or 0.
[[nodiscard]] int CutAt(DosFile& bytes, uint32_t size) {
  if (int result = DosSeekRecord(bytes, size)) return result;
  return DosTruncate(bytes);
}

// Cuts a packed file back to the texts of the messages before number, so
// that what a door that died while posting left there is gone before the
// new text goes in. Leaves OldSize at the cut and tells whether the kept
// part lacks an end to its last line.
bool CutPackedFile(NewText& text, PostingFault& fault, uint16_t number, uint32_t size) {
  DosFile bytes;
  NoteResult(fault, DosOpenRecords(bytes, text.Path, 1));
  if (Failed(fault)) return false;
  std::string held(size, '\0');
  uint32_t got = 0;
  NoteResult(fault, DosReadRecords(bytes, reinterpret_cast<uint8_t*>(held.data()), size, got));
  held.resize(got);
  size_t kept = Failed(fault) ? got : PackedTextKept(held, number);
  if (kept < got) NoteResult(fault, CutAt(bytes, static_cast<uint32_t>(kept)));
  NoteResult(fault, DosClose(bytes));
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
  int opened = sized;
  if (sized == DosOk) {
    lineOpen = CutPackedFile(text, fault, number, size);
    if (!Failed(fault)) {
      opened = DosAppendText(text.File, text.Path);
      text.Appended = opened == DosOk;
    }
  } else if (sized == DosFileNotFound) {
    opened = DosCreateText(text.File, text.Path);
    text.Made = opened == DosOk;
  }
  NoteResult(fault, opened);
  // A last line another program left without its CR LF would swallow the marker.
  if (!Failed(fault) && lineOpen) NoteResult(fault, DosWriteText(text.File, "\r\n"));
  if (!Failed(fault) && mode == TextMode::Packed) NoteResult(fault, DosWriteLine(text.File, MessageMarker(number)));
}

// Removes a file the posting made, or cuts a packed file back to its old size.
// The door ends on the posting's first failure whatever the taking back
// meets, so its own errors are dropped.
void TakeBackText(NewText& text) {
  CloseIfOpen(text.File);
  if (text.Made) (void)DosDeleteFile(text.Path);
  if (!text.Appended) return;
  DosFile bytes;
  if (DosOpenRecords(bytes, text.Path, 1) != DosOk) return;
  (void)CutAt(bytes, text.OldSize);
  CloseAfterUse(bytes);
}

void TakeBackHeader(HeaderFile& headers) {
  if (DosSeekRecord(headers.File, headers.RecordCount) == DosOk) (void)DosTruncate(headers.File);
}

}  // namespace

void LockHeaders(HeaderFile& headers) {
  // Another door holds the lock for one append at a time, but a busy or
  // loaded machine may keep it past one sharing retry: a door that gave up
  // would end with the rest of its packet unposted, so it tries a while.
  LockNewRecords(headers.File, HeaderLockRounds);
  NoteFileName(headers.File.Name);
  CheckIo(DosRecordCount(headers.File, headers.RecordCount));
}

void UnlockHeaders(HeaderFile& headers) { UnlockNewRecords(headers.File); }

bool BoardFull(const HeaderFile& headers) { return NumbersUsedUp(headers.RecordCount, headers.BaseNumber); }

uint16_t AppendLocked(HeaderFile& headers, int conference, MessageHeader& header,
                      const std::vector<std::string>& lines) {
  ConferenceEntry& entry = Conferences[conference];
  NoteFileName(headers.File.Name);
  CheckIo(DosSeekRecord(headers.File, 0));
  uint8_t control[MessageHeaderSize];
  CheckIo(DosReadRecord(headers.File, control));
  uint16_t base = GetU16(control, 1);  // BaseNumber in the control record
  if (NumbersUsedUp(headers.RecordCount, base)) FatalError("message base full [" + entry.BoardFolder + "]");
  header.Number = static_cast<uint16_t>(headers.RecordCount + base);

  PostingFault fault;
  NewText text;
  OpenNewText(text, fault, entry.BoardFolder, header.Number);
  for (size_t i = 0; i < lines.size() && !Failed(fault); ++i) NoteResult(fault, DosWriteLine(text.File, lines[i]));
  if (!Failed(fault)) NoteResult(fault, DosClose(text.File));
  if (!Failed(fault)) {
    fault.FileName = headers.File.Name;
    uint8_t record[MessageHeaderSize];
    EncodeMessageHeader(header, record);
    NoteResult(fault, DosSeekRecord(headers.File, headers.RecordCount));
    if (!Failed(fault)) NoteResult(fault, DosWriteRecord(headers.File, record));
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

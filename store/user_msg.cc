// The caller's membership and last-read pointer in each board, from the
// board's USER_MSG.IDX and USER_MSG.CTL.
#include "store/user_msg.h"

#include <algorithm>

#include "common/le_fields.h"
#include "common/text.h"
#include "session/close_file.h"
#include "session/control_file.h"
#include "session/door_config.h"
#include "session/door_session.h"
#include "session/fatal.h"
#include "session/log.h"
#include "store/hash_index.h"
#include "terminal/terminal.h"

// Links the caller's name hash to one record of a board's user file. LoadCallerMembership opens
// the index, FindUserMsg walks it and leaves the final slot in UserMsgs.LastSearch, and
// LoadMembership decodes that slot, reads the record it points to and fills the conference entry.
// The later writers, SetLastRead and MarkUserMsgRecordFree, rely on the UserMsgRecordNo stored
// then, so membership has to be loaded before either is called.
UserMsgState UserMsgs;

namespace {
[[maybe_unused]] const bool UserMsgsReset = AddRecordReset([] { UserMsgs = UserMsgState{}; });
}  // namespace

namespace {

// Bytes 3-4 and 12-15 have no offset here; decoding and encoding carry them only through Raw.
constexpr size_t FreeOffset = 0;
constexpr size_t LastReadOffset = 1;
constexpr size_t UserNumberOffset = 5;
constexpr size_t NameHashOffset = 9;
constexpr size_t PendingOffset = 11;

void ReportCreating(const std::string& name, bool lineFirst) {
  std::string text = "creating [" + DosFullPath(name) + "]";
  LogLine(text);
  Print((lineFirst ? "\r\n" : "") + Ansi.Bold + Ansi.Red + text + "\r\n");
}

// Reads the caller's record of the board and sets the entry's state.
void LoadMembership(int n, DosFile& index) {
  ConferenceEntry& entry = Conferences[n];
  IndexSlot slot;
  // The slot comes from the FindUserMsg call just before; another search in between would replace
  // it.
  DecodeIndexSlot(UserMsgs.LastSearch.SlotBytes, slot);
  std::string userName = ControlFileName(entry.BoardFolder, UserMsgCtlFile);
  DosFile users;
  SetShareRetry(UserMsgCtlFile);
  NoteFileName(userName);
  uint8_t bytes[UserMsgRecordSize];
  int result = DosOpenRecords(users, userName, UserMsgRecordSize);
  uint32_t got = 0;
  if (result == DosOk) result = DosReadRecordsAt(users, slot.RecordNo, bytes, 1, got);
  // A read that succeeds but returns no record means the slot points past the end of the file, so
  // it is turned into an error and reported with the record number.
  if (result == DosOk && got != 1) result = DosDiskReadError;
  if (result != DosOk) {
    CloseIfOpen(users);
    CloseAfterUse(index);
    FatalError("i/o [" + IntToText(result) + "] user_msg.idx points to record [" + IntToText(slot.RecordNo) +
               "] in user_msg.ctl");
  }
  UserMsgRecord record;
  DecodeUserMsgRecord(bytes, record);
  // The index and the record must agree on the hash; otherwise the last-read number could be
  // another member's.
  if (record.NameHash != Session.NameHash) {
    CloseAfterUse(users);
    CloseAfterUse(index);
    FatalError("USER_MSG.IDX record mixmatch (" + IntToText(record.NameHash) + ") in (" + IntToText(n) + ") " +
               TrimRight(entry.ConferenceName));
  }
  entry.JoinState = record.Pending ? JoinPending : Joined;
  entry.UserMsgRecordNo = slot.RecordNo;
  // Needs the entry's BaseNumber and HighMessage to be filled already.
  entry.LastRead = ClampToBoard(record.LastRead, entry);
  CloseAfterUse(users);
}

// Reads the caller's record of conference n, lets change alter its bytes and
// writes it back to the same place.
template <typename Change>
void RewriteCallerRecord(int conference, Change change) {
  // UserMsgRecordNo is 0 until a membership is found, and record 0 is the header, so this is for
  // conferences where the caller has a record.
  const ConferenceEntry& entry = Conferences[conference];
  DosFile users;
  OpenControlFile(users, entry.BoardFolder, UserMsgCtlFile, UserMsgRecordSize);
  uint8_t bytes[UserMsgRecordSize];
  CheckIo(DosSeekRecord(users, entry.UserMsgRecordNo));
  CheckIo(DosReadRecord(users, bytes));
  change(bytes);
  // The read moved the file position on by one record, so without this second seek the write would
  // land on the next member.
  CheckIo(DosSeekRecord(users, entry.UserMsgRecordNo));
  CheckIo(DosWriteRecord(users, bytes));
  CloseAfterUse(users);
}

}  // namespace

// With BaseNumber 100 and HighMessage 250, 40 becomes 100 and 300 becomes 250. The upper limit is
// applied last and wins: with base 1 and high 0 the result is 0.
uint16_t ClampToBoard(uint16_t number, const ConferenceEntry& entry) {
  if (number < entry.BaseNumber) number = entry.BaseNumber;
  if (number > entry.HighMessage) number = entry.HighMessage;
  return number;
}

void DecodeUserMsgRecord(const uint8_t* bytes, UserMsgRecord& record) {
  std::copy_n(bytes, UserMsgRecordSize, record.Raw.begin());
  record.Free = GetU8(bytes, FreeOffset);
  record.LastRead = GetU16(bytes, LastReadOffset);
  record.UserNumber = GetU32(bytes, UserNumberOffset);
  record.NameHash = GetU16(bytes, NameHashOffset);
  record.Pending = GetU8(bytes, PendingOffset);
}

void EncodeUserMsgRecord(const UserMsgRecord& record, uint8_t* bytes) {
  // Raw goes down first and the fields over it; the other order would undo changed fields.
  std::copy(record.Raw.begin(), record.Raw.end(), bytes);
  PutU8(bytes, FreeOffset, record.Free);
  PutU16(bytes, LastReadOffset, record.LastRead);
  PutU32(bytes, UserNumberOffset, record.UserNumber);
  PutU16(bytes, NameHashOffset, record.NameHash);
  PutU8(bytes, PendingOffset, record.Pending);
}

bool FindUserMsg(DosFile& index) {
  SetShareRetry(UserMsgIdxFile);
  uint32_t records = 0;
  CheckIo(DosRecordCount(index, records));
  return FindUserMsg(index, records);
}

bool FindUserMsg(DosFile& index, uint32_t records) {
  SetShareRetry(UserMsgIdxFile);
  // Cleared before the walk, so that an early return leaves HasSlot false and no slot of an
  // earlier search.
  UserMsgs.LastSearch = UserMsgSearch{};
  ProbeWalk walk;
  if (!StartProbe(Session.NameHash, records, walk)) return false;
  IndexSlot slot;
  for (;;) {
    ReadIndexSlot(index, walk.Slot, slot);
    // Slots with Pass 1 are stepped over even when their hash matches. Searching for 700 through
    // slots holding 900, then 700 with Pass 1, then 0 stops at the third, with HasSlot true and
    // Found false.
    bool goOn = slot.Pass == 1 || (slot.Hash != Session.NameHash && slot.Hash != 0);
    if (!goOn) break;
    if (!NextProbe(walk)) return false;  // a full index: not found, no slot
  }
  UserMsgs.LastSearch.HasSlot = true;
  UserMsgs.LastSearch.Slot = walk.Slot;
  EncodeIndexSlot(slot, UserMsgs.LastSearch.SlotBytes);
  // A slot with the caller's hash but Gone set also ends the walk; it is kept in LastSearch, yet
  // counts as not found.
  UserMsgs.LastSearch.Found = slot.Hash == Session.NameHash && slot.Gone == 0;
  return UserMsgs.LastSearch.Found;
}

void MakeMissingUserMsgFiles(int n) {
  const ConferenceEntry& entry = Conferences[n];
  std::string indexName = ControlFileName(entry.BoardFolder, UserMsgIdxFile);
  SetShareRetry(UserMsgIdxFile);
  bool indexMade = MakeControlFile(indexName, std::string(NewUserMsgIndexRecords * IndexRecordSize, '\0'),
                                   IndexRecordSize);
  if (indexMade) ReportCreating(indexName, true);
  std::string userName = ControlFileName(entry.BoardFolder, UserMsgCtlFile);
  SetShareRetry(UserMsgCtlFile);
  if (MakeControlFile(userName, std::string(UserMsgRecordSize, '\0'), UserMsgRecordSize)) {
    // The leading line break is printed once, before whichever report comes first.
    ReportCreating(userName, !indexMade);
  }
}

void LoadCallerMembership(int n) {
  ConferenceEntry& entry = Conferences[n];
  // Zeroed first, so a caller who is not found keeps record 0 and last-read 0; JoinState is not
  // touched in that case.
  entry.UserMsgRecordNo = 0;
  entry.LastRead = 0;
  DosFile index;
  OpenControlFile(index, entry.BoardFolder, UserMsgIdxFile, IndexRecordSize);
  if (FindUserMsg(index)) LoadMembership(n, index);
  CloseAfterUse(index);
}

// Changes the file only; the entry's LastRead in memory stays, and the number is written as given,
// without clamping.
void SetLastRead(int conference, uint16_t number) {
  RewriteCallerRecord(conference, [number](uint8_t* bytes) { PutU16(bytes, LastReadOffset, number); });
}

void MarkUserMsgRecordFree(int conference) {
  RewriteCallerRecord(conference, [](uint8_t* bytes) { PutU8(bytes, FreeOffset, 1); });
}

// Joining and leaving a conference: the caller's slot in the board's
// USER_MSG.IDX and record in its USER_MSG.CTL.
//
// Another door may join the same board at the same moment, so the slot is
// taken under the index's new-record lock (from the search to the write of
// the slot) and the record under the user file's; the locks are always taken
// in that order.
#include "store/membership.h"

#include <vector>

#include "common/le_fields.h"
#include "common/text.h"
#include "session/close_file.h"
#include "session/control_file.h"
#include "session/door_config.h"
#include "session/door_session.h"
#include "session/fatal.h"
#include "session/log.h"
#include "session/shared_records.h"
#include "store/hash_index.h"
#include "store/user_msg.h"
#include "store/user_record.h"
#include "terminal/terminal.h"

namespace {

// USER_MSG.IDX header: the number of the last record of USER_MSG.CTL.
constexpr size_t IndexHeaderLastRecord = 2;
// Records read at a time while looking for a free one.
constexpr uint32_t FreeSearchBlock = 64;
// Index slots hold 16-bit record numbers.
constexpr uint32_t HighestUserMsgRecord = 0xFFFF;

void Refuse(const std::string& text) { Print(Ansi.Bold + Ansi.Red + text + "\r\n"); }

void Succeed(const std::string& text) {
  Print(Ansi.Bold + Ansi.Yellow + text + "\r\n");
  LogLine(text);
}

// A record in use that holds the caller: one a Join or Unjoin that died
// between its writes left behind with no slot naming it (the caller is not
// a member, or the search would have found the slot).
bool IsCallersLostRecord(const uint8_t* bytes) {
  UserMsgRecord record;
  DecodeUserMsgRecord(bytes, record);
  return record.Free == 0 && record.NameHash == Session.NameHash && record.UserNumber == User.UserNumber;
}

// The record a Join takes: the caller's lost record when there is one, so
// that the caller is never counted twice; else the first record after the
// header whose free byte is 1; else the record count (the end of the file).
uint32_t FindFreeUserMsgRecord(DosFile& users) {
  CheckIo(DosSeekRecord(users, 1));
  std::vector<uint8_t> block(FreeSearchBlock * UserMsgRecordSize);
  uint32_t recordNo = 1;
  uint32_t firstFree = 0;
  for (;;) {
    uint32_t got = 0;
    CheckIo(DosReadRecords(users, block.data(), FreeSearchBlock, got));
    for (uint32_t i = 0; i < got; ++i, ++recordNo) {
      const uint8_t* bytes = &block[i * UserMsgRecordSize];
      if (IsCallersLostRecord(bytes)) return recordNo;
      if (bytes[0] == 1 && firstFree == 0) firstFree = recordNo;
    }
    if (got < FreeSearchBlock) return firstFree != 0 ? firstFree : recordNo;
  }
}

// The caller's new record of the board's user file.
void EncodeNewUserMsgRecord(bool pending, uint8_t* bytes) {
  UserMsgRecord record;
  record.UserNumber = User.UserNumber;
  record.NameHash = Session.NameHash;
  record.Pending = pending ? 1 : 0;
  EncodeUserMsgRecord(record, bytes);
}

uint32_t LastRecordOf(DosFile& users) {
  uint32_t count = 0;
  CheckIo(DosRecordCount(users, count));
  return count - 1;
}

void SetIndexLastRecord(DosFile& index, uint32_t lastRecord) {
  uint8_t header[IndexRecordSize];
  CheckIo(DosSeekRecord(index, 0));
  CheckIo(DosReadRecord(index, header));
  PutU16(header, IndexHeaderLastRecord, static_cast<uint16_t>(lastRecord));
  CheckIo(DosSeekRecord(index, 0));
  CheckIo(DosWriteRecord(index, header));
}

std::string ConferenceNameOf(int conference) {
  return ConferenceExists(conference) ? TrimRight(Conferences[conference].ConferenceName) : "";
}

std::string NumberAndName(int conference) {
  return "(" + IntToText(conference) + ") " + ConferenceNameOf(conference) + ".";
}

std::string BoardFullMessage(int conference) {
  return "I'm sorry, but conference (" + IntToText(conference) + ") " + ConferenceNameOf(conference) +
         " has no room for another member.";
}

}  // namespace

std::string JoinMessage(int kind, int conference) {
  switch (kind) {
    case JoinNoSuchConference:
      return "I'm sorry, but conference (" + IntToText(conference) + ") does not exist.";
    case JoinNotJoined: return "I'm sorry, but you are not joined in " + NumberAndName(conference);
    case JoinAlreadyJoined: return "I'm sorry, but you are already joined in " + NumberAndName(conference);
    case JoinMayNotUnjoin: return "I'm sorry, but you are not authorized to unjoin " + NumberAndName(conference);
    case JoinUnjoined: return "Unjoined conference " + NumberAndName(conference);
    case JoinJoined: return "Joined conference " + NumberAndName(conference);
    default: return "";
  }
}

void Join(int conference) {
  if (!ConferenceExists(conference)) return Refuse(JoinMessage(JoinNoSuchConference, conference));
  ConferenceEntry& entry = Conferences[conference];
  if (entry.JoinState != NotJoined) return Refuse(JoinMessage(JoinAlreadyJoined, conference));

  DosFile index;
  OpenControlFile(index, entry.BoardFolder, UserMsgIdxFile, IndexRecordSize);
  LockNewRecords(index);
  if (FindUserMsg(index)) {  // another node joined the caller meanwhile
    CloseAfterUse(index);
    return;
  }
  DosFile users;
  OpenControlFile(users, entry.BoardFolder, UserMsgCtlFile, UserMsgRecordSize);
  bool pending = false;
  uint8_t bytes[UserMsgRecordSize];
  uint32_t recordNo = TakeNewRecord(users, bytes, [&](DosFile& shared, uint8_t* into) {
    uint32_t found = FindFreeUserMsgRecord(shared);
    // No empty slot and no old one of the caller, or a record the slot
    // cannot name: writing anyway would spoil another member's entry.
    if (!UserMsgs.LastSearch.HasSlot || found > HighestUserMsgRecord) return NoRecordTaken;
    LoadConferenceFlags(conference);
    pending = ConferenceHere.NeedsValidation;
    EncodeNewUserMsgRecord(pending, into);
    return found;
  });
  if (recordNo == NoRecordTaken) {
    CloseAfterUse(users);
    CloseAfterUse(index);
    std::string text = BoardFullMessage(conference);
    Refuse(text);
    LogLine(text);
    return;
  }
  entry.JoinState = pending ? JoinPending : Joined;
  uint32_t lastRecord = LastRecordOf(users);

  SetIndexLastRecord(index, lastRecord);
  IndexSlot slot;
  slot.Hash = Session.NameHash;
  slot.RecordNo = static_cast<uint16_t>(recordNo);
  WriteIndexSlot(index, UserMsgs.LastSearch.Slot, slot);
  CloseAfterUse(index);

  entry.UserMsgRecordNo = static_cast<uint16_t>(recordNo);
  entry.LastRead = ClampToBoard(0, entry);
  CloseAfterUse(users);
  Succeed(JoinMessage(JoinJoined, conference));
}

void Unjoin(int conference) {
  if (!ConferenceExists(conference)) return Refuse(JoinMessage(JoinNoSuchConference, conference));
  ConferenceEntry& entry = Conferences[conference];
  if (entry.JoinState == NotJoined) return Refuse(JoinMessage(JoinNotJoined, conference));
  if (conference == Config.MainConference || conference == Config.SysopConference) {
    return Refuse(JoinMessage(JoinMayNotUnjoin, conference));
  }

  DosFile index;
  OpenControlFile(index, entry.BoardFolder, UserMsgIdxFile, IndexRecordSize);
  if (!FindUserMsg(index)) {  // another node took the caller out meanwhile
    CloseAfterUse(index);
    return;
  }
  entry.JoinState = NotJoined;
  IndexSlot slot;
  DecodeIndexSlot(UserMsgs.LastSearch.SlotBytes, slot);
  slot.Gone = 1;
  WriteIndexSlot(index, UserMsgs.LastSearch.Slot, slot);
  CloseAfterUse(index);

  MarkUserMsgRecordFree(conference);
  Succeed(JoinMessage(JoinUnjoined, conference));
}

// Finding the caller in the host's USER.CTL through USER.IDX, and writing
// the caller's record back.
#include "store/user_record.h"

#include <algorithm>

#include "common/le_fields.h"
#include "common/name_hash.h"
#include "common/text.h"
#include "platform/dos/dos.h"
#include "session/close_file.h"
#include "session/door_session.h"
#include "session/fatal.h"
#include "store/hash_index.h"
#include "session/control_file.h"

// Identifies the caller by hash and then by full name, and keeps the matching record in User for
// the rest of the run. FindUser walks the index, has IsCallersRecord check each candidate, and
// copies the result into Session. SaveUserRecord later lays the counters of User over the bytes
// read then and writes them to Session.UserRecordNo, so FindUser must have run first.
UserRecord User;

namespace {
[[maybe_unused]] const bool UserReset = AddRecordReset([] { User = UserRecord{}; });
}  // namespace

void DecodeUserRecord(const uint8_t* bytes, UserRecord& record) {
  using namespace UserLayout;
  // Keeps the whole record, as EncodeUserRecord starts from these bytes.
  std::copy_n(bytes, UserRecordSize, record.Raw.begin());
  record.Name = GetFixedText(bytes, Name, NameWidth);
  record.NetmailCredits = GetU16(bytes, NetmailCredits);
  record.NetmailCreditsSpent = GetU16(bytes, NetmailCreditsSpent);
  record.Info = GetFixedText(bytes, Info, InfoWidth);
  record.Level = static_cast<char>(GetU8(bytes, Level));
  record.DownloadKb = GetU16(bytes, DownloadKb);
  record.DownloadFiles = GetU16(bytes, DownloadFiles);
  record.UserNumber = GetU32(bytes, UserNumber);
  std::copy_n(bytes + NodeBytes, NodeBytesWidth, record.NodeBytes.begin());
  record.TimeBankBalance = GetU16(bytes, TimeBankBalance);
  record.DownloadKb2 = GetU16(bytes, DownloadKb2);
  record.TimeBankDeposited = GetU16(bytes, TimeBankDeposited);
  record.TimeBankDeducted = GetU16(bytes, TimeBankDeducted);
}

// Only the counters the door changes are written; the host's bytes stay.
void EncodeUserRecord(const UserRecord& record, uint8_t* bytes) {
  using namespace UserLayout;
  // Must come before the counters, which overwrite their places in it. Changes to Name, Info,
  // Level, UserNumber or NodeBytes in User never reach the file.
  std::copy(record.Raw.begin(), record.Raw.end(), bytes);
  PutU16(bytes, NetmailCredits, record.NetmailCredits);
  PutU16(bytes, NetmailCreditsSpent, record.NetmailCreditsSpent);
  PutU16(bytes, DownloadKb, record.DownloadKb);
  PutU16(bytes, DownloadFiles, record.DownloadFiles);
  PutU16(bytes, TimeBankBalance, record.TimeBankBalance);
  PutU16(bytes, DownloadKb2, record.DownloadKb2);
  PutU16(bytes, TimeBankDeposited, record.TimeBankDeposited);
  PutU16(bytes, TimeBankDeducted, record.TimeBankDeducted);
}

namespace {

// Ends the search in three cases: no probe can start, an empty slot is met, or the walk has no
// slots left.
[[noreturn]] void CallerNotInIndex() {
  FatalError("cannot find hash code [" + IntToText(Session.NameHash) + "] in user.ctl");
}

// True when record recordNo of USER.CTL is the caller's; fills User.
bool IsCallersRecord(DosFile& users, uint16_t recordNo) {
  uint8_t bytes[UserRecordSize];
  // USER.IDX was opened last; a slot that points past the end of USER.CTL
  // must name USER.CTL in its i/o error.
  NoteFileName(ControlFileName(Host.HomeDir, UserCtlFile));
  CheckIo(DosSeekRecord(users, recordNo));
  CheckIo(DosReadRecord(users, bytes));
  // Decoded into a local first, so that User stays untouched when the name turns out to be someone
  // else's.
  UserRecord candidate;
  DecodeUserRecord(bytes, candidate);
  // Different names can share a 16-bit hash, so only the name decides; on false the walk goes on
  // to the next slot.
  if (UpperCase(candidate.Name) != Session.UserKey) return false;
  User = candidate;
  return true;
}

}  // namespace

void FindUser() {
  // The key must be set before the walk: the hash is taken from it and IsCallersRecord compares
  // names with it.
  Session.UserKey = CutText(UpperCase(Session.UserName), 30);
  Session.NameHash = NameHash(Session.UserKey);
  DosFile users, index;
  OpenControlFile(users, Host.HomeDir, UserCtlFile, UserRecordSize);
  OpenControlFile(index, Host.HomeDir, UserIdxFile, IndexRecordSize);
  uint32_t records = 0;
  CheckIo(DosRecordCount(index, records));
  ProbeWalk walk;
  if (!StartProbe(Session.NameHash, records, walk)) CallerNotInIndex();
  for (;;) {
    IndexSlot slot;
    // Repeated in each round because IsCallersRecord notes USER.CTL, and an index error after a
    // rejected candidate would otherwise name the wrong file.
    NoteFileName(ControlFileName(Host.HomeDir, UserIdxFile));
    ReadIndexSlot(index, walk.Slot, slot);
    if (slot.Hash == 0) CallerNotInIndex();
    // USER.CTL is read only for slots whose hash matches.
    if (slot.Hash == Session.NameHash && IsCallersRecord(users, slot.RecordNo)) {
      Session.UserRecordNo = slot.RecordNo;
      break;
    }
    if (!NextProbe(walk)) CallerNotInIndex();
  }
  CloseAfterUse(index);
  CloseAfterUse(users);
  Session.UserLevel = User.Level;
  // From here the name is spelled as in the host's record, while UserKey keeps the upper-case
  // form. A name of 28 characters stays whole here but is cut to 25 in QwkUserName.
  Session.UserName = CutText(User.Name, 30);
  Session.UserInfo = CutText(User.Info, 20);
  Session.QwkUserName = CutText(Session.UserName, 25);
}

void SaveUserRecord() {
  DosFile users;
  OpenControlFile(users, Host.HomeDir, UserCtlFile, UserRecordSize);
  uint8_t bytes[UserRecordSize];
  // The record is not read again first: bytes outside the counters are written as FindUser read
  // them.
  EncodeUserRecord(User, bytes);
  CheckIo(DosSeekRecord(users, Session.UserRecordNo));
  CheckIo(DosWriteRecord(users, bytes));
  CloseAfterUse(users);
}

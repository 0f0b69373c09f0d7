// Join and Unjoin on a sample installation written by the host stand-in: the
// index slot and user-file record each writes, slot and record reuse,
// validation, the refusals, and the files a refusal leaves alone.
#include "store/membership.h"

#include <gtest/gtest.h>

#include "msgbase/board_limits.h"
#include "platform/video/video.h"
#include "session/door_config.h"
#include "session/door_session.h"
#include "session/host_files.h"
#include "session/leave_step.h"
#include "session/log.h"
#include "session/session_test_support.h"
#include "session/shared_records.h"
#include "store/user_msg.h"
#include "store/user_record.h"
#include "terminal/terminal.h"
#include "tools/gthost/hash_index.h"
#include "tools/gthost/host_files.h"
#include "tools/gthost/host_records.h"
#include "tools/gthost/sample_install.h"

namespace {

// The tests look for this value both in the index slots and in the member records of JOHN DOE, the
// caller set up below.
constexpr unsigned JohnHash = 31371;

class MembershipTest : public DoorFolderTest {
 protected:
  void SetUp() override {
    DoorFolderTest::SetUp();
    gthost::MakeSample(Root, gthost::MakeOptions{});
    DosDateTime now;
    now.Year = 2026, now.Month = 12, now.Day = 20, now.Hour = 14, now.Minute = 50;
    DosSetTestClock(now);
    ResetTerminalState();
    VideoReset();
    InitLocalScreen();
    Session.TimeAllowed = Session.TimeLeft = 60;
    Session.StartMinute = 14 * 60 + 50;
    Session.UserName = "JOHN DOE";
    Session.DosPath = "C:\\BIN";
    Session.ConnectSpeed = 2400;
    Config.NetmailRouting.fill(NoConference);
    // The start-up steps that load the caller's conferences.
    ReadGtConfig();
    ApplyFolderDefaults();
    FindUser();
    LoadDoorConfig();
    for (int n = 0; n < ConferenceCount; ++n) {
      if (!ConferenceExists(n)) continue;
      MakeMissingUserMsgFiles(n);
      ReadBoardLimits(n);
      LoadCallerMembership(n);
    }
  }
  void TearDown() override {
    CloseActivityLog();
    DosUseRealClock();
    DoorFolderTest::TearDown();
  }

  std::string BoardFile(const std::string& board, const std::string& name) {
    return gthost::HostPath(Root, "C:\\GT\\MSG\\" + board + "\\" + name);
  }
  // Index and Users dereference the result of ReadBytes at once, so the board's file must exist.
  gthost::Bytes Index(const std::string& board) { return *gthost::ReadBytes(BoardFile(board, "USER_MSG.IDX")); }
  gthost::Bytes Users(const std::string& board) { return *gthost::ReadBytes(BoardFile(board, "USER_MSG.CTL")); }
  // The file must hold more than the given number of records, since the record is cut out by
  // position: record 2 starts at 2 * kUserMsgRecordSize, after the header and record 1.
  gthost::BoardMember Member(const std::string& board, unsigned record) {
    gthost::Bytes users = Users(board);
    auto at = users.begin() + record * gthost::kUserMsgRecordSize;
    return gthost::DecodeMember(gthost::Bytes(at, at + gthost::kUserMsgRecordSize));
  }
  // Slots of the board's index that hold the caller's hash.
  int CallerSlots(const std::string& board) {
    gthost::Bytes index = Index(board);
    int count = 0;
    // The record count includes the header, so 504 records give slots 0 to 502.
    for (unsigned s = 0; s + 1 < gthost::IndexRecordCount(index); ++s) {
      // A gone slot that still holds the hash counts too. That is how a count of 1 after joining
      // again shows that the old slot was taken and no second one added.
      count += gthost::ReadSlot(index, s).hash == JohnHash;
    }
    return count;
  }
  std::string Log() { return ReadFile("GT/LOGS/NORDA1.LOG"); }
  static bool ScreenShows(const std::string& text) {
    // Each row is searched by itself, so a text that wrapped onto a second row would not be found.
    for (int row = 0; row < ScreenRows; ++row) {
      if (ScreenRowBytes(row).find(text) != std::string::npos) return true;
    }
    return false;
  }
};

TEST_F(MembershipTest, JoinWritesSlotAndRecordAsTheHostReadsThem) {
  struct Case {
    int Conference;
    std::string Board;
    unsigned Record;        // USER_MSG.CTL record the caller gets
    unsigned Records;       // records of USER_MSG.CTL afterwards
    uint8_t State;
    uint16_t LastRead;
    std::string Text;
  } cases[] = {
      // MARY waits in record 1: a new record at the end, pending.
      {8, "VALIDATE", 2, 3, JoinPending, 0, "Joined conference (8) VALIDATE."},
      // The caller's gone slot and free record 2 are taken again.
      {20, "INTLCHAT", 2, 3, Joined, 0, "Joined conference (20) INTLCHAT."},
      // User files made at start-up: the record after the header.
      {2, "LOCALNET", 1, 2, Joined, 0, "Joined conference (2) LOCALMAIL."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Board);
    // Checked first, so that the states expected further down can only come from this Join.
    EXPECT_EQ(Conferences[c.Conference].JoinState, NotJoined);
    Join(c.Conference);
    EXPECT_TRUE(ScreenShows(c.Text));
    EXPECT_NE(Log().find(c.Text), std::string::npos);
    EXPECT_EQ(Conferences[c.Conference].JoinState, c.State);
    // The number in memory must agree with the slot's, because later rewrites of the caller's
    // record seek to UserMsgRecordNo without consulting the index.
    EXPECT_EQ(Conferences[c.Conference].UserMsgRecordNo, c.Record);
    EXPECT_EQ(Conferences[c.Conference].LastRead, c.LastRead);
    EXPECT_EQ(ConferenceHere.NeedsValidation, c.State == JoinPending);

    gthost::Bytes index = Index(c.Board);
    int slot = gthost::FindMemberSlot(index, JohnHash);
    ASSERT_GE(slot, 0);
    gthost::IndexSlot entry = gthost::ReadSlot(index, slot);
    EXPECT_EQ(entry.gone, 0u);
    EXPECT_EQ(entry.record, c.Record);
    EXPECT_EQ(CallerSlots(c.Board), 1);
    // The index header holds the highest record number, not a count: with the header record and
    // two members it is 2 for 3 records.
    EXPECT_EQ(gthost::Get16(index, gthost::kIndexHeaderLastRecord), c.Records - 1);
    EXPECT_EQ(Users(c.Board).size(), c.Records * gthost::kUserMsgRecordSize);
    gthost::BoardMember member = Member(c.Board, c.Record);
    EXPECT_EQ(member.free, 0u);
    EXPECT_EQ(member.lastRead, 0u);
    // The caller's user number in the sample installation.
    EXPECT_EQ(member.userNumber, 2u);
    EXPECT_EQ(member.hash, JohnHash);
    EXPECT_EQ(member.pending, c.State == JoinPending ? 1u : 0u);
  }
}

// Both files are compared byte for byte with copies taken just before the call, and the log must
// not grow, as refusals are only printed. Numbers 510 and -1 have no board of their own, so MAIN's
// files stand in for them.
TEST_F(MembershipTest, RefusalsPrintTheirTextAndTouchNothing) {
  struct Case {
    bool Joining;
    int Conference;
    std::string Board;  // whose files must stay as they are
    std::string Text;
  } cases[] = {
      {true, 510, "MAIN", "I'm sorry, but conference (510) does not exist."},
      {true, 30, "PRIVATE", "I'm sorry, but conference (30) does not exist."},  // withdrawn by level
      {true, 9, "ARCHIVE", "I'm sorry, but you are already joined in (9) ARCHIVE."},
      {false, -1, "MAIN", "I'm sorry, but conference (-1) does not exist."},
      {false, 11, "FIDONET", "I'm sorry, but you are not joined in (11) FIDONET."},
      {false, 0, "MAIN", "I'm sorry, but you are not authorized to unjoin (0) MAIN."},
      {false, 1, "SYSOP", "I'm sorry, but you are not authorized to unjoin (1) SYSOP."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Text);
    gthost::Bytes index = Index(c.Board), users = Users(c.Board);
    std::string log = Log();
    if (c.Joining) Join(c.Conference);
    else Unjoin(c.Conference);
    // The screen is not emptied between cases. That works because each expected text is different,
    // so a line left by an earlier case cannot satisfy a later one.
    EXPECT_TRUE(ScreenShows(c.Text));
    EXPECT_EQ(Log(), log);
    EXPECT_EQ(Index(c.Board), index);
    EXPECT_EQ(Users(c.Board), users);
  }
}

TEST_F(MembershipTest, UnjoinThenJoinReusesTheSlotAndTheRecord) {
  // ARCHIVE: base 100, the caller in record 1.
  gthost::Bytes before = Index("ARCHIVE");
  Unjoin(9);
  EXPECT_TRUE(ScreenShows("Unjoined conference (9) ARCHIVE."));
  EXPECT_NE(Log().find("Unjoined conference (9) ARCHIVE."), std::string::npos);
  EXPECT_EQ(Conferences[9].JoinState, NotJoined);
  int slot = gthost::FindMemberSlot(Index("ARCHIVE"), JohnHash);
  ASSERT_GE(slot, 0);
  // The slot keeps its hash and record number and only gains the gone mark. Setting the hash back
  // to 0 would make it an empty slot, which ends a probe, and members stored further along the
  // same path would no longer be found.
  EXPECT_EQ(gthost::ReadSlot(Index("ARCHIVE"), slot).gone, 1u);
  EXPECT_EQ(gthost::ReadSlot(Index("ARCHIVE"), slot).record, 1u);
  EXPECT_EQ(Member("ARCHIVE", 1).free, 1u);
  EXPECT_EQ(Member("ARCHIVE", 1).lastRead, 5u);  // the rest of the record as it was

  Join(9);
  EXPECT_EQ(Conferences[9].JoinState, Joined);
  EXPECT_EQ(Conferences[9].UserMsgRecordNo, 1);
  // The record on disk starts at 0, and the number in memory is that 0 raised to ARCHIVE's
  // BaseNumber of 100.
  EXPECT_EQ(Conferences[9].LastRead, 100);  // the next packet starts at the board's first message
  EXPECT_EQ(Member("ARCHIVE", 1).free, 0u);
  EXPECT_EQ(Member("ARCHIVE", 1).lastRead, 0u);
  // The header and the caller's record: nothing was appended.
  EXPECT_EQ(Users("ARCHIVE").size(), 2 * gthost::kUserMsgRecordSize);
  EXPECT_EQ(CallerSlots("ARCHIVE"), 1);
  EXPECT_EQ(gthost::FindMemberSlot(Index("ARCHIVE"), JohnHash), slot);
  gthost::Bytes after = Index("ARCHIVE");
  EXPECT_EQ(gthost::ReadSlot(after, slot).gone, 0u);

  // A membership waiting for validation is left like any other.
  Join(8);
  ASSERT_EQ(Conferences[8].JoinState, JoinPending);
  Unjoin(8);
  EXPECT_EQ(Conferences[8].JoinState, NotJoined);
  // Record 2 is the one Join appended behind MARY's, and leaving frees it without shortening the
  // file.
  EXPECT_EQ(Member("VALIDATE", 2).free, 1u);
}

TEST_F(MembershipTest, JoinWithNoRoomOnTheBoardIsRefusedWithoutWriting) {
  // FIDONET: NANCY in record 1 of USER_MSG.CTL.
  struct Case {
    std::string What;
    bool FillIndex;     // every empty slot taken by another name
    unsigned Records;   // USER_MSG.CTL grown to this many records in use; 0 as written
  } cases[] = {
      {"full index", true, 0},
      {"no record number left for a slot", false, 65536},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.What);
    // Writes the sample's files anew, so that the second case does not meet the full index of the
    // first.
    gthost::MakeSample(Root, gthost::MakeOptions{});
    // Both cases expect the same text, so without an empty screen the second could pass on the
    // line printed by the first.
    VideoReset();
    InitLocalScreen();
    gthost::Bytes index = Index("FIDONET");
    for (unsigned s = 0; c.FillIndex && s + 1 < gthost::IndexRecordCount(index); ++s) {
      // Hash 0 marks an empty slot. With 777 in each of them a probe for the caller meets neither
      // an empty slot nor his own hash and runs to its end without a place for him.
      if (gthost::ReadSlot(index, s).hash == 0) gthost::WriteSlot(index, s, {0, 0, 777, 1});
    }
    gthost::WriteBytes(BoardFile("FIDONET", "USER_MSG.IDX"), index);
    gthost::Bytes users = Users("FIDONET");
    // Zero bytes mean Free is 0, so the added records count as in use and none can be taken again.
    // Records 0 to 65535 are then occupied, and the next number, 65536, does not fit the two bytes
    // a slot has for it.
    if (c.Records) users.resize(c.Records * gthost::kUserMsgRecordSize, 0);
    gthost::WriteBytes(BoardFile("FIDONET", "USER_MSG.CTL"), users);
    Join(11);
    EXPECT_TRUE(ScreenShows("I'm sorry, but conference (11) FIDONET has no room for another member."));
    EXPECT_EQ(Conferences[11].JoinState, NotJoined);
    EXPECT_EQ(Index("FIDONET"), index);
    EXPECT_EQ(Users("FIDONET"), users);
  }
}

TEST_F(MembershipTest, JoinOfACallerAnotherNodeJoinedChangesNothing) {
  // Added after SetUp has loaded the memberships, so the door still holds NotJoined while the
  // board's files already list the caller.
  gthost::AddMember(Root, "C:\\GT\\MSG\\FIDONET", "JOHN DOE", 2, 7, false);
  gthost::Bytes index = Index("FIDONET"), users = Users("FIDONET");
  std::string log = Log();
  Join(11);
  EXPECT_EQ(Conferences[11].JoinState, NotJoined);
  EXPECT_EQ(Index("FIDONET"), index);
  EXPECT_EQ(Users("FIDONET"), users);
  EXPECT_EQ(Log(), log);
}

TEST_F(MembershipTest, JoinWaitsForTheNewRecordLockOfAnotherDoor) {
  // Another door is taking a record of VALIDATE's user file: this one gives
  // up after the sharing retry without writing either file.
  DosFile other;
  ASSERT_EQ(DosOpenRecords(other, "C:\\GT\\MSG\\VALIDATE\\USER_MSG.CTL", 16), DosOk);
  ASSERT_EQ(DosLockRange(other, NewRecordLockOffset, 1), DosOk);
  gthost::Bytes index = Index("VALIDATE"), users = Users("VALIDATE");
  bool ended = false;
  try {
    Join(8);
  } catch (const DosProgramEnd&) {
    ended = true;
  } catch (const LeaveStepAborted&) {
    ended = true;
  }
  EXPECT_EQ(DosClose(other), DosOk);
  EXPECT_TRUE(ended);
  EXPECT_NE(Log().find("fatal error: i/o [33] file [C:\\GT\\MSG\\VALIDATE\\USER_MSG.CTL]"), std::string::npos)
      << Log();
  EXPECT_EQ(Index("VALIDATE"), index);
  EXPECT_EQ(Users("VALIDATE"), users);
}

}  // namespace

// A Join killed after writing the caller's record but before its slot, or an
// Unjoin killed after marking the slot gone but before freeing the record,
// leaves a record of the caller in use that no slot names. The next Join
// takes that record again rather than a free one or a new one, so that the
// board never counts the caller twice; a record of another user with the
// same hash is not the caller's.
TEST_F(MembershipTest, JoinTakesBackTheCallersRecordADeadRunLeft) {
  gthost::BoardMember lost;
  lost.userNumber = 2;
  lost.hash = JohnHash;
  gthost::BoardMember twin = lost;
  twin.userNumber = 99;
  gthost::BoardMember left;
  left.free = 1;
  gthost::Bytes users = Users("VALIDATE");  // header, MARY
  for (const gthost::BoardMember& member : {twin, left, lost}) {
    gthost::Bytes record = gthost::EncodeMember(member);
    users.insert(users.end(), record.begin(), record.end());
  }
  gthost::WriteBytes(BoardFile("VALIDATE", "USER_MSG.CTL"), users);
  Join(8);
  EXPECT_EQ(Conferences[8].UserMsgRecordNo, 4);
  EXPECT_EQ(Users("VALIDATE").size(), 5 * gthost::kUserMsgRecordSize);
  EXPECT_EQ(Member("VALIDATE", 3).free, 1u);
  EXPECT_EQ(Member("VALIDATE", 2).userNumber, 99u);

  // ARCHIVE: the caller in record 1; the Unjoin's second write undone.
  Unjoin(9);
  gthost::Bytes archive = Users("ARCHIVE");
  archive[gthost::kUserMsgRecordSize + gthost::kMemberFree] = 0;
  gthost::Bytes free = gthost::EncodeMember(left);
  archive.insert(archive.end(), free.begin(), free.end());
  gthost::WriteBytes(BoardFile("ARCHIVE", "USER_MSG.CTL"), archive);
  Join(9);
  EXPECT_EQ(Conferences[9].UserMsgRecordNo, 1);
  EXPECT_EQ(Member("ARCHIVE", 2).free, 1u);
  EXPECT_EQ(CallerSlots("ARCHIVE"), 1);
}

// The R)eset command and SaveLastRead: each choice on joined, pending and
// unjoined conferences, what reaches USER_MSG.CTL, and the pointer upload.
#include "menus/reset.h"

#include <gtest/gtest.h>

#include "common/le_fields.h"
#include "external/external_test_fixture.h"
#include "store/last_read.h"
#include "store/user_msg.h"

namespace {

// Runs ResetPointers and SaveLastRead on three conferences, one for each join state, and compares
// the table entries with the pointer stored in each board's USER_MSG.CTL. The stored value starts
// at 111 while LastRead is 250, so a file still holding 111 proves that nothing was written.
// SetStored and Stored use the second record, matching UserMsgRecordNo 1, with the pointer 1 byte
// into it. Answers are supplied as typed-ahead words, so the command runs without waiting at its
// prompt. Tests that loop call Prepare again, because each round changes the pointers and files.
class ResetTest : public ExternalTest {
 protected:
  void SetUp() override {
    ExternalTest::SetUp();
    Prepare();
  }

  void Prepare() {
    ClearConferenceTable();
    // Conference 0: joined, 1: pending validation, 2: not joined.
    for (int n = 0; n < 3; ++n) {
      ConferenceEntry& entry = Conferences[n];
      entry.ConferenceName = std::string("CONF") + char('A' + n) + "     ";
      entry.NetworkId = "LO";
      entry.BoardFolder = "C:\\GT\\B" + std::to_string(n);
      entry.JoinState = n == 0 ? Joined : n == 1 ? JoinPending : NotJoined;
      entry.UserMsgRecordNo = 1;
      entry.BaseNumber = 200;
      entry.HighMessage = 300;
      entry.LastRead = 250;
      entry.PendingLastRead = 290;  // prepared by a download not sent
      SetStored(n, 111);            // differs, so a write shows
    }
  }

  void SetStored(int n, uint16_t value) {
    std::string bytes(2 * UserMsgRecordSize, '\0');
    PutU16(reinterpret_cast<uint8_t*>(bytes.data()), UserMsgRecordSize + 1, value);
    WriteHost("c/GT/B" + std::to_string(n) + "/USER_MSG.CTL", bytes);
  }
  uint16_t Stored(int n) {
    std::string bytes = ReadHost("c/GT/B" + std::to_string(n) + "/USER_MSG.CTL");
    return GetU16(reinterpret_cast<const uint8_t*>(bytes.data()), UserMsgRecordSize + 1);
  }
  void Answer(const std::string& words) { Input.TypeAhead = words; }
};

// From LastRead 250 and base 200, 30 gives 220, while 80 and 65535 stop at 200. Displacing by 0
// leaves the pointer equal to LastRead, so the file keeps 111.
TEST_F(ResetTest, EachChoiceMovesJoinedAndPendingConferences) {
  struct Case {
    std::string Answer;
    uint16_t Expected;  // for conferences 0 and 1
    bool Written;
  } cases[] = {
      {"30", 220, true}, {"80", 200, true}, {"0", 250, false},
      {"L", 200, true},  {"H", 300, true},  {"65535", 200, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Answer);
    Prepare();
    Answer(c.Answer);
    ResetPointers();
    for (int n = 0; n < 2; ++n) {
      EXPECT_EQ(Conferences[n].LastRead, c.Expected);
      EXPECT_EQ(Conferences[n].PendingLastRead, c.Expected);
      EXPECT_EQ(Stored(n), c.Written ? c.Expected : 111);
    }
    // Not joined: the prepared pointer is dropped, nothing is written.
    EXPECT_EQ(Conferences[2].LastRead, 250);
    EXPECT_EQ(Conferences[2].PendingLastRead, 250);
    EXPECT_EQ(Stored(2), 111);
  }
}

TEST_F(ResetTest, TableShowsFirstHighAndTheNewPointer) {
  // With base 0 the First column must read 1 and the lowest pointer 0; conference 1 keeps base 200
  // and shows 201.
  Conferences[0].BaseNumber = 0;
  Answer("L");
  ResetPointers();
  std::string screen = ScreenText();
  EXPECT_NE(screen.find("Num Net/Conference  First   High  LstRd"), std::string::npos);
  EXPECT_NE(screen.find("  0  LO/CONFA           1    300      0"), std::string::npos);
  EXPECT_NE(screen.find("  1  LO/CONFB         201    300    200"), std::string::npos);
  EXPECT_EQ(screen.find("CONFC"), std::string::npos);
  EXPECT_NE(screen.find("Saving last read pointers ..."), std::string::npos);
}

TEST_F(ResetTest, QuitChangesNothing) {
  Answer("Q");
  ResetPointers();
  // Still 290, not 250: Q leaves before the loop that replaces pending values.
  EXPECT_EQ(Conferences[0].PendingLastRead, 290);
  EXPECT_EQ(Stored(0), 111);
}

TEST_F(ResetTest, UploadedPointerFileRestoresJoinedConferences) {
  Session.LocalMode = true;
  std::string pointers(ConferenceCount * 4, '\0');
  // The upper half is set to 1 to show that it is ignored: conference 0 holds 0x000100E6 and must
  // come out as 230.
  for (int n = 0; n < 3; ++n)
    PutU32(reinterpret_cast<uint8_t*>(pointers.data()), n * 4, 0x00010000u + 230 + n);
  WriteHost("c/UP/NORDA.PTR", pointers);
  Answer("U");
  ResetPointers();
  EXPECT_EQ(ChildLog(), "COMMAND.COM /c copy C:\\UP\\NORDA.PTR NORDA.PTR\n");
  EXPECT_EQ(Stored(0), 230);  // the low 16 bits, as they are
  EXPECT_EQ(Stored(1), 231);
  EXPECT_EQ(Conferences[1].LastRead, 231);
  EXPECT_EQ(Stored(2), 111);  // read past, not used
  EXPECT_EQ(Conferences[2].LastRead, 250);
}

TEST_F(ResetTest, MissingOrShortPointerFileChangesNothing) {
  Session.LocalMode = true;
  // The empty string stands for no file at all and must come first, as the file written in the
  // second round would otherwise be found. That file has 509 records, one too few.
  for (const std::string& upload : {std::string(), std::string(509 * 4, '\0')}) {
    SCOPED_TRACE(upload.size());
    Prepare();
    // Resets the screen so that the message from the first round cannot satisfy the check in the
    // second.
    VideoReset();
    if (!upload.empty()) WriteHost("c/UP/NORDA.PTR", upload);
    Answer("U");
    ResetPointers();
    EXPECT_NE(ScreenText().find("NORDA.PTR file not uploaded successfully."), std::string::npos);
    EXPECT_EQ(Conferences[0].PendingLastRead, 290);
    EXPECT_EQ(Stored(0), 111);
  }
}

TEST_F(ResetTest, SaveLastReadWritesOnlyWhatChanged) {
  Conferences[0].PendingLastRead = 260;
  // The comparison is with LastRead, not with the file, so the stored 111 stays although it
  // differs from 250.
  Conferences[1].PendingLastRead = 250;  // equal: untouched
  // Its pending 290 still differs from LastRead 250, so equality is not what keeps it from being
  // written.
  Conferences[2].ConferenceName = "";    // not configured: untouched
  SaveLastRead();
  EXPECT_EQ(Stored(0), 260);
  EXPECT_EQ(Conferences[0].LastRead, 260);
  EXPECT_EQ(Stored(1), 111);
  EXPECT_EQ(Stored(2), 111);
  EXPECT_EQ(Conferences[2].LastRead, 250);
}

}  // namespace

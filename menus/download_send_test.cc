// The send of the Download command: a good send commits pointers, counters,
// time bank, the host log lines and the end of the tag list; a failed one
// commits nothing; the time check refuses before anything runs; the start
// and hang-up prompts.
#include <gtest/gtest.h>

#include "common/le_fields.h"
#include "external/external_test_fixture.h"
#include "external/run_external.h"
#include "external/send_packet.h"
#include "menus/download_command.h"
#include "platform/keyboard/keyboard.h"
#include "qwk/download.h"
#include "store/user_msg.h"
#include "store/user_record.h"

namespace {

class SendTest : public ExternalTest {
 protected:
  void SetUp() override {
    ExternalTest::SetUp();
    // The record files hold two records, and the caller's is number 1, so its fields start one
    // record size into the file. The zero fill lets a failed send be checked by comparing whole
    // files.
    WriteHost("c/GT/NORDA.CTL", std::string(2 * SettingsRecordSize, '\0'));
    WriteHost("c/GT/USER.CTL", std::string(2 * UserRecordSize, '\0'));
    std::string userMsg(2 * UserMsgRecordSize, '\0');
    userMsg[UserMsgRecordSize + 1] = 10;  // the caller's LastRead
    WriteHost("c/GT/MAIN/USER_MSG.CTL", userMsg);
    WriteHost("c/LOG/GT.LOG", "");
    WriteHost("c/NORDA1.WRK/NORDA.QWK", std::string(5000, 'q'));
    // 3072 bytes are exactly 3 KB, while the 100 bytes of the second file add no whole KB.
    WriteHost("c/FILES/ONE.ZIP", std::string(3072, 'z'));
    WriteHost("c/FILES/TWO.TXT", std::string(100, 't'));
    WriteHost("c/GT/GT_TAG.LST", "00001234 C:\\FILES\\ONE.ZIP\r\n00000042 C:\\FILES\\TWO.TXT\r\n");
    ClearConferenceTable();
    ConferenceEntry& main = Conferences[0];
    main.ConferenceName = "MAIN      ";
    main.BoardFolder = "C:\\GT\\MAIN";
    main.JoinState = Joined;
    main.UserMsgRecordNo = 1;
    main.LastRead = 10;
    // Pending and stored numbers differ, so 20 on disk proves a commit and 10 proves there was
    // none.
    main.PendingLastRead = 20;
    Session.SettingsRecordNo = 1;
    Session.UserRecordNo = 1;
    User = UserRecord{};
    // Less than the 4 that two files cost at 2 each, so the balance limits the deduction, not the
    // ceiling of 100.
    User.TimeBankBalance = 3;
    Session.Bank = TimeBank{};
    Session.Bank.Active = true;
    Session.Bank.RatePer100Kb = 10;
    Session.Bank.RatePerFile = 2;
    Session.Bank.DeductionCeiling = 100;
    Downloads.TaggedFilesPending = true;
    Downloads.PacketOffered = false;
    Settings.Protocol = 'Z';
    Settings.KbDownloaded = 0;
    Settings.Unattended = 0;
    Input.TypeAhead = "GO";  // a word typed ahead skips the start prompt
  }

  uint16_t HostWord(const std::string& file, size_t offset) {
    std::string bytes = ReadHost(file);
    return GetU16(reinterpret_cast<const uint8_t*>(bytes.data()), offset);
  }
  // Skips record 0 and the one byte ahead of the field, the same place SetUp writes the 10.
  uint16_t CommittedLastRead() {
    return HostWord("c/GT/MAIN/USER_MSG.CTL", UserMsgRecordSize + 1);
  }
};

TEST_F(SendTest, GoodLocalSendCommitsEverything) {
  Session.LocalMode = true;
  SendPacketAndFollowUp();
  EXPECT_EQ(ChildLog(), "COMMAND.COM /c copy NORDA.QWK C:\\DL\n");
  EXPECT_EQ(ReadHost("c/DL/NORDA.QWK"), std::string(5000, 'q'));
  // The packet comes first in the list, then the tagged files in the order of the tag list.
  EXPECT_EQ(ReadHost("c/NORDA1.WRK/NORDA.LST"),
            "NORDA.QWK\r\nC:\\FILES\\ONE.ZIP\r\nC:\\FILES\\TWO.TXT\r\n");
  EXPECT_TRUE(Downloads.LastSendSucceeded);
  EXPECT_TRUE(Downloads.PacketOffered);

  EXPECT_EQ(CommittedLastRead(), 20);
  EXPECT_EQ(Conferences[0].LastRead, 20);
  const size_t settings = SettingsRecordSize;
  // The door's own counter takes the packet: 5000 / 1024 gives 4 whole KB.
  EXPECT_EQ(HostWord("c/GT/NORDA.CTL", settings + SettingsLayout::KbDownloaded), 4);
  const size_t user = UserRecordSize;
  // The host's counters take the tagged files alone: 3 KB, without the packet's 4.
  EXPECT_EQ(HostWord("c/GT/USER.CTL", user + UserLayout::DownloadKb), 3);
  EXPECT_EQ(HostWord("c/GT/USER.CTL", user + UserLayout::DownloadKb2), 3);
  EXPECT_EQ(HostWord("c/GT/USER.CTL", user + UserLayout::DownloadFiles), 2);
  // 10 per 100 KB of 3 KB rounds to 0, plus 2 per file: 4, but only 3 in the bank.
  EXPECT_EQ(HostWord("c/GT/USER.CTL", user + UserLayout::TimeBankBalance), 0);
  // The amount recorded is what was really taken, 3, not the 4 that was due.
  EXPECT_EQ(HostWord("c/GT/USER.CTL", user + UserLayout::TimeBankDeducted), 3);

  EXPECT_FALSE(HostExists("c/GT/GT_TAG.LST"));
  EXPECT_EQ(ReadHost("c/LOG/GT.LOG"),
            "12-20 14:50   ZMODEM TX: 2 FILES  3072 BYTES  0:00.00 TIME  0 CPS\r\n"
            "12-20 14:50     ONE.ZIP      00001234\r\n"
            "12-20 14:50     TWO.TXT      00000042\r\n");
  EXPECT_NE(ReadHost("c/LOG/NORDA1.LOG").find("transmit 5000 bytes of [NORDA.QWK] at "),
            std::string::npos);
}

TEST_F(SendTest, FailedTransferCommitsNothing) {
  WriteChild("c/BIN/DSZ.COM", "exit 128\n");
  Session.ComPort = 1;
  Session.PortSpeedText = "38400";
  Session.ConnectSpeedText = "14400";
  Session.HandshakeWord = "bo";
  // Taken before the send, so that the list can be compared byte for byte afterwards.
  std::string tags = ReadHost("c/GT/GT_TAG.LST");
  SendPacketAndFollowUp();
  EXPECT_EQ(ChildLog(), "DSZ.COM port 1 sp 38400 es 0 14400 ha bo sz @C:NORDA.LST\n");
  EXPECT_NE(ScreenText().find("Child Process Exits with Errorlevel 128"), std::string::npos);
  EXPECT_FALSE(Downloads.LastSendSucceeded);
  // A failed send still counts as offered; only a cancelled start or an accepted hang-up returns
  // before the mark.
  EXPECT_TRUE(Downloads.PacketOffered);
  EXPECT_EQ(CommittedLastRead(), 10);
  EXPECT_EQ(Conferences[0].LastRead, 10);
  EXPECT_EQ(ReadHost("c/GT/GT_TAG.LST"), tags);
  EXPECT_EQ(ReadHost("c/GT/USER.CTL"), std::string(2 * UserRecordSize, '\0'));
  EXPECT_EQ(ReadHost("c/GT/NORDA.CTL"), std::string(2 * SettingsRecordSize, '\0'));
  EXPECT_EQ(ReadHost("c/LOG/GT.LOG"), "");
}

TEST_F(SendTest, TimeLeftMustCoverTheEstimate) {
  Session.LocalMode = true;
  Downloads.TaggedFilesPending = false;
  Session.ConnectSpeed = 2400;  // 216 characters a second
  // 25920 / 216 is 120 seconds, so 2 minutes left is just enough and 1 is too few. In blocks of
  // 128 bytes it is 202.5, shown as 203.
  WriteHost("c/NORDA1.WRK/NORDA.QWK", std::string(25920, 'q'));  // 20 tenths: 2 minutes
  struct Case {
    int16_t TimeLeft;
    bool Sent;
  } cases[] = {{2, true}, {1, false}, {-1, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.TimeLeft);
    ClearChildLog();
    // Without the reset, text left by the case before could satisfy the screen checks of this one.
    VideoReset();
    Session.TimeAllowed = Session.TimeLeft = c.TimeLeft;
    Downloads.PacketOffered = false;
    Downloads.LastSendSucceeded = true;
    // Given afresh, so that no case depends on whether the one before used up its word.
    Input.TypeAhead = "GO";
    SendPacketAndFollowUp();
    EXPECT_EQ(ChildLog().empty(), !c.Sent);
    EXPECT_TRUE(Downloads.PacketOffered);
    // A refusal runs no transfer: the last one's outcome stands.
    EXPECT_TRUE(Downloads.LastSendSucceeded);
    std::string screen = ScreenText();
    EXPECT_NE(screen.find("Download time: 2.0 minutes"), std::string::npos);
    EXPECT_NE(screen.find("File size: 25920 bytes (203 blocks)"), std::string::npos);
    // Both sides are truth values: the refusal must be missing exactly when the packet was sent.
    EXPECT_EQ(screen.find("Sufficient time not allocated for download.") == std::string::npos,
              c.Sent);
  }
}

TEST_F(SendTest, StartPromptAndHangupKeys) {
  Session.LocalMode = true;
  Downloads.TaggedFilesPending = false;
  Settings.TimeoutSeconds = 0;  // the count ends at once: only keys already waiting count
  // H alone leads to a hang-up after the send, and a further key, as in "hx", calls it off. An
  // unattended caller is hung up without any key, and one key prevents it. A lone ESC cancels the
  // send, but the ESC that begins an extended key does not.
  struct Case {
    std::string Keys;
    uint8_t Unattended;
    bool Sent;
    bool HungUp;
  } cases[] = {
      {"", 0, true, false},      {"\r", 0, true, false},   {"\x1b", 0, false, false},
      {"hx", 0, true, false},    {"h", 0, true, true},     {"x", 1, true, false},
      {"", 1, true, true},       {"\x1b[A", 1, true, false},  // an extended key cancels too
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.Keys) + (c.Unattended ? " unattended" : ""));
    ClearChildLog();
    // SetUp leaves a typed-ahead word that would skip the start prompt being tested here.
    Input.TypeAhead.clear();
    Settings.Unattended = c.Unattended;
    Downloads.PacketOffered = false;
    KeyboardUseTestInput();
    KeyboardPushBytes(c.Keys);
    // A hang-up is the main menu's to do: the send hands it back.
    bool left = SendPacketAndFollowUp();
    EXPECT_EQ(ChildLog().empty(), !c.Sent);
    // ESC leaves PacketOffered as it was; a hang-up leaves before it is set.
    EXPECT_EQ(Downloads.PacketOffered, c.Sent && !c.HungUp);
    EXPECT_EQ(left, c.HungUp);
  }
  // A failed EXPECT does not end the test, so the keyboard goes back to stdin after failed cases
  // too.
  KeyboardReadStdin();
}

TEST_F(SendTest, HsLinkSendsTheListAndMayTakeAReply) {
  Settings.Protocol = 'H';
  Session.ComPort = 2;
  Session.PortSpeedText = "38400";
  Session.ConnectSpeedText = "14400";
  Session.HandshakeWord = "bo";
  Config.HsLinkPath = "C:\\BIN\\HSLINK.EXE";
  WriteChild("c/BIN/HSLINK.EXE", "[ -e NORDA.REP ] && exit 9\necho reply > NORDA.REP\nexit 0\n");
  WriteHost("c/NORDA1.WRK/NORDA.REP", "left from before");
  SendPacketAndFollowUp();
  // The reply that came in during the send is unpacked by the upload.
  EXPECT_EQ(ChildLog(), "HSLINK.EXE -p2 -b38400 -e14400 -uC:\\NORDA1.WRK @C:NORDA.LST\nLHA.EXE e NORDA.REP\n");
  EXPECT_NE(ScreenText().find("Permission granted to receieve simultaneously: NORDA.REP"),
            std::string::npos);
  EXPECT_NE(ScreenText().find("Your uploaded packet contains no NORDA.MSG file.  Cannot process."),
            std::string::npos) << ScreenText();
  // The trouble with the reply does not change the outcome of the send, which was noted before the
  // upload began.
  EXPECT_TRUE(Downloads.LastSendSucceeded);
  // The text is the one written during the send, not the leftover.
  EXPECT_EQ(ReadHost("c/NORDA1.WRK/NORDA.REP"), "reply\n");
}

}  // namespace

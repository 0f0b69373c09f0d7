// NORDA.CNF: key lines, conference lines, the access rule, special persons,
// net status, the limits and the netmail routing.
#include <gtest/gtest.h>

#include <filesystem>

#include "session/door_config.h"
#include "session/door_session.h"
#include "session/session_test_support.h"

namespace {

// Lays out one conference line by column: number right-aligned in 1-3, level in 7, name padded to
// 11-20, the rest from 24. ConfLine(2, 'B', "HIGHER", ...) starts "  2 | B | HIGHER    ". A number
// over three characters or a name over ten would wrap the unsigned padding count and make
// std::string throw.
std::string ConfLine(int number, char level, const std::string& name, const std::string& rest) {
  std::string n = std::to_string(number);
  return std::string(3 - n.size(), ' ') + n + " | " + level + " | " + name + std::string(10 - name.size(), ' ') +
         " | " + rest + "\r\n";
}

// Sets up a level C caller on a 2400 bps line. A test that needs another level, speed or sysop
// state changes Session before Load, because the level rule and the scaling are applied during
// loading.
class DoorConfigTest : public DoorFolderTest {
 protected:
  void SetUp() override {
    DoorFolderTest::SetUp();
    for (const char* program : {"PKZIP.EXE", "PKUNZIP.EXE", "DSZ.COM"}) WriteFile(std::string("BIN/") + program, "");
    Session.DosPath = "C:\\BIN";
    Session.UserName = "JOHN DOE";
    Session.UserLevel = 'C';
    // Equal to the scaling base, so the factor is 1 unless a test picks another speed.
    Session.ConnectSpeed = 2400;
    // Both folders must match the lines that Load writes for conferences 0 and 1, or the main and
    // sysop boards would not be found.
    Host.MainBase = "C:\\MSG\\MAIN";
    Host.SysopBase = "C:\\MSG\\SYSOP";
  }
  void Load(const std::string& extra) {
    WriteFile("GT/NORDA.CNF", ConfLine(0, 'A', "MAIN", "C:\\MSG\\MAIN") + ConfLine(1, 'A', "SYSOP", "C:\\MSG\\SYSOP") +
                                  extra);
    LoadDoorConfig();
  }
};

}  // namespace

TEST_F(DoorConfigTest, KeyLinesCommentsAndScaledLimits) {
  Session.ConnectSpeed = 14400;
  // The lower-case key, the remark after MA's value and the unknown key must all be tolerated.
  // 14400 / 2400 gives a factor of 6, so MA becomes 50 x 6 = 300 and the default packet limit 2000
  // x 6 = 12000.
  Load("id=mybbs\r\nSN=Sam Sysop\r\nMA=50      <- per 2400 bps\r\n; a comment\r\n- another\r\n\r\nZZ=unknown\r\n");
  EXPECT_EQ(Config.BbsId, "MYBBS");
  EXPECT_EQ(Config.SysopName, "Sam Sysop");
  EXPECT_EQ(Config.ConferenceLimit, 300);
  EXPECT_EQ(Config.PacketLimit, 12000);
  EXPECT_EQ(Config.MainConference, 0);
  EXPECT_EQ(Config.SysopConference, 1);
  EXPECT_EQ(Config.PkzipPath, "C:\\BIN\\PKZIP.EXE");
}

TEST_F(DoorConfigTest, LimitsOfAFastLineStopAtTheirTop) {
  Session.ConnectSpeed = 115200;
  Load("");
  EXPECT_EQ(Config.ConferenceLimit, 4800);
  EXPECT_EQ(Config.PacketLimit, 65535) << "2000 x 48 does not fit 16 bits";
}

TEST_F(DoorConfigTest, ReplyBoundsFromRsAndRfElseTheDefaults) {
  // In the last row, RF=2 is followed by RF=-1 and the default is expected, so an invalid later
  // value does not leave the earlier one standing.
  struct Case {
    const char* Lines;
    uint64_t Bytes;
    uint32_t Members;
  } cases[] = {
      {"", DosDefaultUnpackBound.Bytes, DosDefaultUnpackBound.Members},
      {"RS=1024   <- kilobytes\r\nrf=5\r\n", 1024u * 1024, 5},
      {"RS=0\r\nRF=none\r\n", DosDefaultUnpackBound.Bytes, DosDefaultUnpackBound.Members},
      {"RS=-3\r\nRF=2\r\nRF=-1\r\n", DosDefaultUnpackBound.Bytes, DosDefaultUnpackBound.Members},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Lines);
    ClearConferenceTable();
    Load(c.Lines);
    EXPECT_EQ(Config.ReplyBound.Bytes, c.Bytes);
    EXPECT_EQ(Config.ReplyBound.Members, c.Members);
  }
}

TEST_F(DoorConfigTest, ConferenceLinesFlagsNetworksAndAccess) {
  // Conferences 4 and 5 share level D and differ only in the exact-level flag, which shuts out the
  // level C caller. Conference 6 has that flag too, but its level equals the caller's.
  Load(ConfLine(2, 'B', "HIGHER", "C:\\MSG\\HIGH") + ConfLine(3, 'C', "NET", "fn=c:\\msg\\net,pp N") +
       ConfLine(4, 'D', "LOWER", "C:\\MSG\\LOW") + ConfLine(5, 'D', "EXACT", "C:\\MSG\\EX,A") +
       ConfLine(6, 'C', "EXACTOK", "C:\\MSG\\EX2,="));
  EXPECT_FALSE(ConferenceExists(2)) << "level B is above a level C caller";
  ASSERT_TRUE(ConferenceExists(3));
  EXPECT_EQ(Conferences[3].NetworkId, "FN");
  EXPECT_EQ(Conferences[3].BoardFolder, "C:\\MSG\\NET");
  EXPECT_EQ(Conferences[3].ConferenceFlags, FlagNetmail) << "P twice cancels";
  EXPECT_TRUE(ConferenceExists(4));
  EXPECT_FALSE(ConferenceExists(5));
  EXPECT_TRUE(ConferenceExists(6));
  EXPECT_EQ(Conferences[4].ConferenceName, "LOWER     ");
  // LO comes from the lines without a network prefix, and each id is listed once however many
  // conferences use it.
  EXPECT_EQ(Config.NetworkIds, "LO FN ");
}

TEST_F(DoorConfigTest, SysopPassesExactLevelNotAboveIt) {
  Session.IsSysop = true;
  Session.UserLevel = 'B';
  Load(ConfLine(5, 'C', "EXACT", "C:\\MSG\\EX,A") + ConfLine(6, 'A', "TOP", "C:\\MSG\\TOP,A"));
  EXPECT_TRUE(ConferenceExists(5));
  EXPECT_FALSE(ConferenceExists(6));
}

TEST_F(DoorConfigTest, LevelsFrom80hUpComeAfterTheLetters) {
  // Where char is signed, C1h is negative and a plain comparison would sort it before 'A'; the two
  // loads pin the unsigned order from both sides.
  Load(ConfLine(2, 'E', "LETTER", "C:\\MSG\\E") + ConfLine(3, '\xC1', "HIGHBYTE", "C:\\MSG\\C1"));
  EXPECT_TRUE(ConferenceExists(2));
  EXPECT_TRUE(ConferenceExists(3)) << "level C1h is open to a level C caller";

  // Conference 2 was open after the first load, so its entry is cleared before the second load is
  // expected to refuse it.
  ClearConferenceTable();
  Session.UserLevel = '\xC1';
  Load(ConfLine(2, 'E', "LETTER", "C:\\MSG\\E") + ConfLine(3, '\xC1', "HIGHBYTE", "C:\\MSG\\C1"));
  EXPECT_FALSE(ConferenceExists(2)) << "level E is above a level C1h caller";
  EXPECT_TRUE(ConferenceExists(3));
}

TEST_F(DoorConfigTest, SpecialPersonAndNetStatus) {
  // Both SP lines for the caller precede their conference lines, which must not overwrite the
  // special folder. Conference 7 is level A, closed to this caller, and opens only through its SP
  // line at the caller's own level.
  Load("NS=john doe/FN,IN\r\nSP=JOHN DOE/7,c:\\msg\\mine\r\n" + ConfLine(7, 'A', "PRIVATE", "C:\\MSG\\OTHER") +
       "SP=JOHN DOE/8,C:\\MSG\\LATE\r\nSP=SOMEONE ELSE/9,C:\\MSG\\X\r\n" + ConfLine(8, 'C', "LATE", "C:\\MSG\\ORIG"));
  EXPECT_TRUE(ConferenceExists(7));
  EXPECT_EQ(Conferences[7].BoardFolder, "C:\\MSG\\MINE");
  EXPECT_EQ(Conferences[7].AccessLevel, 'C');
  EXPECT_EQ(Conferences[8].BoardFolder, "C:\\MSG\\LATE");
  EXPECT_EQ(Config.NetStatusIds, "FN,IN");
  EXPECT_TRUE(Config.NetStatus);
}

TEST_F(DoorConfigTest, NetmailRoutingWithDefaultNetwork) {
  Load("DN=FN\r\n" + ConfLine(10, 'C', "FNMAIL", "FN=C:\\M\\FN1,N") + ConfLine(11, 'C', "FNMAIL2", "FN=C:\\M\\FN2,N") +
       ConfLine(12, 'C', "INTL", "IN=C:\\M\\IN"));
  BuildNetmailRouting();
  EXPECT_EQ(NetworkIdAt(1), "LO");
  EXPECT_EQ(NetworkIdAt(2), "FN");
  EXPECT_EQ(NetworkIdAt(3), "IN");
  // NetworkIdAt counts from 1 but NetmailRouting from 0, so FN is network 2 and entry 1.
  EXPECT_EQ(Config.NetmailRouting[1], 11) << "the highest number wins";
  EXPECT_EQ(Config.NetmailRouting[0], 11) << "LO takes the default network's conference";
  // Conference 12 belongs to IN but lacks the N flag, so IN falls back to the default network's
  // conference.
  EXPECT_EQ(Config.NetmailRouting[2], 11);
}

TEST_F(DoorConfigTest, EleventhNetworkGetsNoRouting) {
  std::string lines;
  const char* ids[] = {"N1", "N2", "N3", "N4", "N5", "N6", "N7", "N8", "N9", "NA"};
  // Load's own lines already take the first slot for LO, so N1 to N9 fill slots 2 to 10 and NA is
  // the one left out. N9 is conference 20 + 8 = 28.
  for (int i = 0; i < 10; ++i) lines += ConfLine(20 + i, 'C', ids[i], std::string(ids[i]) + "=C:\\M\\" + ids[i] + ",N");
  Load(lines);
  BuildNetmailRouting();
  EXPECT_EQ(Config.NetworkIds.size(), 30u);
  EXPECT_EQ(NetworkIdAt(10), "N9");
  EXPECT_EQ(Config.NetmailRouting[9], 28);
}

TEST_F(DoorConfigTest, MissingProgramIsFatal) {
  std::filesystem::remove(Root + "/BIN/PKUNZIP.EXE");
  std::string log = ExpectDoorEnds([this] { Load(""); });
  EXPECT_NE(log.find("fatal error: not found in path [PKUNZIP.EXE]"), std::string::npos) << log;
}

// The home folder's NORDA.CNF stands in only for a missing one: one that is
// there but cannot be opened at this moment ends the door with its own name.
TEST_F(DoorConfigTest, HomeFolderConfigOnlyWhenGtPathHasNone) {
  Host.HomeDir = "C:\\GT\\LINES";
  WriteFile("GT/LINES/NORDA.CNF", ConfLine(0, 'A', "MAIN", "C:\\MSG\\MAIN") +
                                      ConfLine(1, 'A', "SYSOP", "C:\\MSG\\SYSOP") + "ID=HOMEBBS\r\n");
  WriteFile("GT/NORDA.CNF", ConfLine(0, 'A', "MAIN", "C:\\MSG\\MAIN") + ConfLine(1, 'A', "SYSOP", "C:\\MSG\\SYSOP"));
  // Armed after the files are written, so that the failure hits the loader's first file operation
  // and not the setup.
  DosFailFileOperation(1, DosAccessDenied);
  std::string log = ExpectDoorEnds([] { LoadDoorConfig(); });
  EXPECT_NE(log.find("fatal error: i/o [5] file [C:\\GT\\NORDA.CNF]"), std::string::npos) << log;

  std::filesystem::remove(Root + "/GT/NORDA.CNF");
  LoadDoorConfig();
  // Only the home folder's file has an ID line, so this value shows which file was read.
  EXPECT_EQ(Config.BbsId, "HOMEBBS");
}

// GT.CNF and the drop file as the door reads them.
#include <gtest/gtest.h>

#include "session/door_session.h"
#include "session/host_files.h"
#include "session/session_test_support.h"

using HostFilesTest = DoorFolderTest;

// LO occurs twice and the later line wins, so the log folder is "S\OTHER" and not the first path.
// The description is upper-cased with the rest of its line and cut at 20 characters.
TEST_F(HostFilesTest, GtConfigKeysAreTheFirstTwoCharacters) {
  WriteFile("GT/GT.CNF",
            "lo=c:\\gt\\logs\r\n"
            "CM 2\r\nLN 12\r\n"
            "LOGS\\OTHER\r\n"          // key LO, value from the fourth character
            "MP C:\\GT\\MSG\\MAIN\\\r\n"
            "LD a line description that is far too long\r\n"
            "\r\nXX ignored\r\n");
  ReadGtConfig();
  EXPECT_EQ(Host.LogDir, "S\\OTHER");
  EXPECT_EQ(Session.ComPort, 2);
  EXPECT_EQ(Session.Node, 12);
  EXPECT_EQ(Host.MainBase, "C:\\GT\\MSG\\MAIN");
  EXPECT_EQ(Host.LineDescription, "A LINE DESCRIPTION T");
}

TEST_F(HostFilesTest, DropFileWords) {
  // The cases cover the branches of the parser: a cap below the allowance (60 and 45 give 39), a
  // ";" in place of a second name, one speed for both values, a line that ends after the name and
  // so leaves zeros, and a port speed that needs more than 16 bits.
  struct Case {
    std::string line;
    std::string name;
    bool local;
    uint32_t port, connect;
    int16_t allowed, startMinute;
    bool sysop, ansi;
  } cases[] = {
      {"1 JOHN DOE ZZ LOCAL ANSI X 60 90 9:05", "JOHN DOE", true, 57600, 14400, 60, 545, false, true},
      {"1 JOHN   DOE  FRSY 38400,14400 TTY X 60 45 12:30", "JOHN DOE", false, 38400, 14400, 39, 750, true, false},
      {"1 CHER ; ZZ 2400 ANSI-BBS X 45 60 09:00", "CHER", false, 2400, 2400, 45, 540, false, true},
      {"1 SOLO", "SOLO", false, 0, 0, 0, 0, false, false},
      {"1 FAST LINE ZZ 115200,33600 ANSI X 60 90 9:05", "FAST LINE", false, 115200, 33600, 60, 545, false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    // ReadDropFile sets IsSysop but never clears it, so the second case's SY would leak into the
    // third. The reset empties GtPath too, which is why it is set again afterwards.
    ResetSessionRecords();
    Host.GtPath = "C:\\GT";
    WriteFile("GT/GTUSER.BBS", c.line + "\r\nsecond line is not read\r\n");
    ReadDropFile();
    EXPECT_EQ(Session.UserName, c.name);
    EXPECT_EQ(Session.LocalMode, c.local);
    EXPECT_EQ(Session.PortSpeed, c.port);
    EXPECT_EQ(Session.ConnectSpeed, c.connect);
    EXPECT_EQ(Session.TimeAllowed, c.allowed);
    EXPECT_EQ(Session.StartMinute, c.startMinute);
    EXPECT_EQ(Session.IsSysop, c.sysop);
    EXPECT_EQ(Session.AnsiCaller, c.ansi);
  }
}

TEST_F(HostFilesTest, TimeBankItemNeedsAllItsCharacters) {
  // Exactly 31 characters, with the ":" at offset 23. The failing cases cut the last character,
  // leave out the item or replace that ":"; the "SY" in front shows that the item may start
  // anywhere.
  const std::string item = "TB=xxxxxx10x20x03x04xxx:100x200";
  struct Case {
    std::string flags;
    std::string options;
    bool active;
  } cases[] = {{"SY" + item, "", true}, {"SY" + item, "B", false}, {"SY" + item.substr(0, 30), "", false},
               {"ZZ" + std::string(40, 'Q'), "", false}, {item.substr(0, 23) + "x" + item.substr(24), "", false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.flags);
    Session.UserFlags = c.flags;
    Session.DoorOptions = c.options;
    ActivateTimeBank();
    EXPECT_EQ(Session.Bank.Active, c.active);
  }
  // The last case left an inactive bank with zeros, so the valid item is read again before its
  // numbers are checked.
  Session.UserFlags = "SY" + item;
  Session.DoorOptions = "";
  ActivateTimeBank();
  EXPECT_EQ(Session.Bank.RatePer100Kb, 10);
  EXPECT_EQ(Session.Bank.RatePerFile, 20);
  EXPECT_EQ(Session.Bank.DepositPerReply, 3);
  EXPECT_EQ(Session.Bank.DepositPerDownload, 4);
  EXPECT_EQ(Session.Bank.DepositCeiling, 100);
  EXPECT_EQ(Session.Bank.DeductionCeiling, 200);
}

// A file of no bytes is at its end before the first read, so the door ends with the "eof" text and
// not with an i/o code.
TEST_F(HostFilesTest, EmptyDropFileIsFatal) {
  WriteFile("GT/GTUSER.BBS", "");
  std::string log = ExpectDoorEnds([] { ReadDropFile(); });
  EXPECT_NE(log.find("fatal error: eof [C:\\GT\\GTUSER.BBS]"), std::string::npos) << log;
}

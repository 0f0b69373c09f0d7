// RunExternal's steps around a child: screen kept and given back, exit
// status and run time, the work directory afterwards, and the fatal text
// for a child that cannot be started.
#include "external/run_external.h"

#include <gtest/gtest.h>

#include "external/external_test_fixture.h"
#include "platform/uart/uart.h"
#include "terminal/serial/serial.h"

namespace {

TEST_F(ExternalTest, ChildGetsTheScreenAndTheDoorGetsItBack) {
  Session.LocalMode = true;
  Session.UserName = "JOHN DOE";
  Session.UserInfo = "TORONTO";
  Print("line before the child\r\n");
  WriteStatus(50, 24, StatusAttribute, "150K EMS");
  std::string before = ScreenText();
  int column = Video.CursorColumn, row = Video.CursorRow;
  // The child sees the door's screen cleared: it records what row 1 and
  // the status row showed while it ran.
  WriteChild("c/BIN/LOOK.EXE", "cd /\nexit 7\n");
  Swapping.Notice = "153600 bytes to expanded memory";
  RunExternal("C:\\BIN\\LOOK.EXE", "");
  EXPECT_EQ(ChildRun.LastExitStatus, 7);
  EXPECT_GE(ChildRun.LastRunSeconds, 0.0);
  EXPECT_EQ(ScreenText(), before);
  EXPECT_EQ(Video.CursorColumn, column);
  EXPECT_EQ(Video.CursorRow, row);
  // The place is kept in the slot ESC [s uses, so ESC [u finds it too.
  ShowLocal("\x1b[10;10H\x1b[u");
  EXPECT_EQ(Video.CursorColumn, column);
  EXPECT_EQ(Video.CursorRow, row);
  EXPECT_EQ(Video.WindowBottom, 23);  // rows 1 to 24 again
  std::string folder;
  ASSERT_EQ(DosGetDir(0, folder), DosOk);
  EXPECT_EQ(folder, "C:\\NORDA1.WRK");
  EXPECT_EQ(ChildLog(), "LOOK.EXE \n");
}

TEST_F(ExternalTest, ScreenForTheChildNamesCallerAndProgram) {
  Session.UserName = "JOHN DOE";
  Session.UserInfo = "TORONTO";
  Swapping.Notice = "153600 bytes to expanded memory";
  Print("old text\r\n");
  ShowChildScreen("C:\\BIN\\PKZIP.EXE");  // 16 characters: from column 50
  std::string status = ScreenRowBytes(24);
  EXPECT_EQ(status, " JOHN DOE~TORONTO" + std::string(20, ' ') + "\xb3" + std::string(12, ' ') +
                        "C:\\BIN\\PKZIP.EXE" + std::string(14, ' '));
  EXPECT_EQ(ScreenRowText(0), "Swapping out 153600 bytes to expanded memory ...");
  EXPECT_EQ(ScreenRowText(1), "");
  EXPECT_EQ(VideoPeek(VideoSegment(), 24 * 160 + 1), StatusAttribute);
}

TEST_F(ExternalTest, FailedSwapOutIsFatalAfterTheScreenComesBack) {
  Session.LocalMode = true;
  Print("kept\r\n");
  EmsFailFunction(EmsMapPage, 1);
  std::string log = FatalTextOf([] { RunExternal("C:\\BIN\\PKZIP.EXE", "-ex -o NORDA.QWK"); });
  EXPECT_NE(log.find("fatal error: 1 on exec(C:\\BIN\\PKZIP.EXE)"), std::string::npos);
  EXPECT_EQ(ChildLog(), "");
}

TEST_F(ExternalTest, ChildThatCannotBeFoundIsFatalWithTheDosError) {
  Session.LocalMode = true;
  std::string log = FatalTextOf([] { RunExternal("C:\\BIN\\GONE.EXE", "x"); });
  EXPECT_NE(log.find("fatal error: 2 on exec(C:\\BIN\\GONE.EXE)"), std::string::npos);
}

TEST_F(ExternalTest, PortIsHandedToTheChildWithoutHangingUp) {
  UartResetMachine();
  UartUseTestLine(1);
  Session.ComPort = 1;
  Session.PortSpeed = 38400;
  ASSERT_TRUE(OpenPort(1, 38400, 8, 1, 'N'));
  struct Case {
    bool LocalMode;
    bool LineOpen;
    bool OpenAfter;
  } cases[] = {{false, true, true}, {false, false, false},
               {true, false, true}};  // a local session leaves the port alone
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.LocalMode) + std::to_string(c.LineOpen));
    Session.LocalMode = c.LocalMode;
    Session.LineOpen = c.LineOpen;
    RunExternal("C:\\BIN\\PKZIP.EXE", "");
    uint8_t lines = UartTestModemControl(1);
    EXPECT_EQ(lines & 0x03, 0x03);  // DTR and RTS stayed up: the caller is still there
    UartTestTakeSent(1);
    EXPECT_EQ(SendByte(1, 'x'), c.OpenAfter);
    ClosePort(1, false);
    if (c.OpenAfter) {
      EXPECT_EQ(UartTestTakeSent(1), "x");
    }
    ASSERT_TRUE(OpenPort(1, 38400, 8, 1, 'N'));
  }
  ClosePort(1, false);
  Session.LineOpen = false;
  Session.LocalMode = false;
  UartResetMachine();
}

}  // namespace

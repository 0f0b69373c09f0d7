// The activity log's line formats, its blank line and option O.
#include <gtest/gtest.h>

#include "session/door_session.h"
#include "session/log.h"
#include "session/session_test_support.h"

using LogTest = DoorFolderTest;

TEST_F(LogTest, OwnLogStartsOnceWithABlankLineAndReopensWithoutOne) {
  Clock.DateText = "12-15-92";
  Clock.ClockText = " 9:05";
  LogLine("D)ownload");
  CloseActivityLog();  // as the send does around its GT.LOG lines
  LogLine("G)oodbye");
  CloseActivityLog();
  EXPECT_EQ(ReadFile("GT/NORDA0.LOG"), "\r\n12-15  9:05  D)ownload\r\n12-15  9:05  G)oodbye\r\n");
}

TEST_F(LogTest, OptionPWritesTheHostLogFormatAndOptionONothing) {
  Clock.DateText = "12-15-92";
  Clock.ClockText = "12:30";
  Session.DoorOptions = "P";
  LogLine("D)ownload");
  CloseActivityLog();
  EXPECT_EQ(ReadFile("GT/GT.LOG"), "12-15 12:30   ; D)ownload\r\n");
  ResetActivityLog();
  Session.DoorOptions = "O";
  LogLine("V)ersion");
  CloseActivityLog();
  EXPECT_EQ(ReadFile("GT/NORDA0.LOG"), "");
}

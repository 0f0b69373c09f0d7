// The activity log's line formats, its blank line and option O, and a
// shared log that several doors make at once.
#include <gtest/gtest.h>

#include <filesystem>

#include "platform/dos/dos_test_fixture.h"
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

// Eight doors on a host without GT.LOG log a line each at the same moment,
// round after round: whichever makes the file, no line is lost.
TEST_F(LogTest, HostLogMadeByEightDoorsAtOnceKeepsEveryLine) {
  constexpr int Doors = 8;
  constexpr int Rounds = 20;
  Clock.DateText = "12-15-92";
  Clock.ClockText = "12:30";
  Session.DoorOptions = "P";
  for (int round = 0; round < Rounds; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    std::filesystem::remove(Root + "/GT/GT.LOG");
    RunAtOnce(Doors, [](int door) {
      LogLine("door " + std::to_string(door));
      CloseActivityLog();
      return 0;
    });
    std::string log = ReadFile("GT/GT.LOG");
    for (int door = 0; door < Doors; ++door) {
      EXPECT_NE(log.find("; door " + std::to_string(door) + "\r\n"), std::string::npos) << door << "\n" << log;
    }
  }
}

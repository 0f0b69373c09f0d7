// The activity log's line formats, its blank line and option O, and a
// shared log that several doors make at once.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <vector>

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
    int gate[2];
    ASSERT_EQ(pipe(gate), 0);
    std::vector<pid_t> doors;
    for (int door = 0; door < Doors; ++door) {
      pid_t child = fork();
      ASSERT_GE(child, 0);
      if (child != 0) {
        doors.push_back(child);
        continue;
      }
      close(gate[1]);
      char ignored;
      (void)!read(gate[0], &ignored, 1);  // all log when the gate closes
      LogLine("door " + std::to_string(door));
      CloseActivityLog();
      _exit(0);
    }
    close(gate[0]);
    close(gate[1]);
    for (pid_t door : doors) waitpid(door, nullptr, 0);
    std::string log = ReadFile("GT/GT.LOG");
    for (int door = 0; door < Doors; ++door) {
      EXPECT_NE(log.find("; door " + std::to_string(door) + "\r\n"), std::string::npos) << door << "\n" << log;
    }
  }
}

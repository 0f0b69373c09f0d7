// A remote session over a pty, driven by a scripted caller: the caller gets
// the screens byte for byte as they are drawn locally, answers typed ahead
// are taken, Goodbye hangs the line up, and a caller who hangs up ends the
// door with the carrier text in the log and the node's PID record restored.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <vector>

#include "tests/caller_line.h"

namespace {

// The text of the bytes with the escape sequences taken out.
std::string WithoutEscapes(const std::string& bytes) {
  std::string text;
  for (size_t i = 0; i < bytes.size(); ++i) {
    if (bytes[i] != '\x1b') {
      text += bytes[i];
      continue;
    }
    size_t end = i + 1;
    if (end < bytes.size() && bytes[end] == '[') {
      ++end;
      while (end < bytes.size() && !isalpha(static_cast<unsigned char>(bytes[end]))) ++end;
    }
    i = end;
  }
  return text;
}

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  size_t start = 0;
  for (size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1) {
    lines.push_back(text.substr(start, end - start));
  }
  lines.push_back(text.substr(start));
  return lines;
}

std::string PidFile(const SampleHost& host) {
  return ReadHostFile(SamplePath(host, "GT/LINES/PID_FILE.BBS"));
}
std::string LogOf(const SampleHost& host) {
  return ReadHostFile(SamplePath(host, "GT/LOGS/NORDA1.LOG"));
}

}  // namespace

TEST(RemoteSession, TheCallerSeesTheScreensAndAHangUpEndsTheDoor) {
  SampleHost host = MakeSampleHost(RemoteCaller);
  std::string pidBefore = PidFile(host);
  Line door = StartDoorOnLine(host);
  ASSERT_GT(door.Door, 0);
  ASSERT_TRUE(ReadUntil(door, MenuPrompt)) << door.Received;

  // Two answers on one line: the second is taken without a prompt between.
  size_t mark = door.Received.size();
  Type(door, "v v\r");
  ASSERT_TRUE(ReadUntil(door, MenuPrompt, mark)) << door.Received.substr(mark);
  std::string answered = door.Received.substr(mark);
  size_t first = answered.find("NORDA 1.0\r\n");
  ASSERT_NE(first, std::string::npos) << answered;
  EXPECT_NE(answered.find("NORDA 1.0\r\n", first + 1), std::string::npos) << answered;
  EXPECT_EQ(answered.find(MenuPrompt), answered.rfind(MenuPrompt));

  for (size_t at = 0; (at = door.Received.find('\n', at)) != std::string::npos; ++at) {
    ASSERT_TRUE(at > 0 && door.Received[at - 1] == '\r') << "a line end without CR at " << at;
  }

  close(door.Caller);  // the caller hangs up
  door.Caller = -1;
  EXPECT_EQ(FinishDoor(door), 0);
  EXPECT_NE(LogOf(host).find("fatal error: no carrier present"), std::string::npos) << LogOf(host);
  EXPECT_EQ(PidFile(host), pidBefore);

  // Every plain-text row the sysop saw up to the last prompt (what came
  // after the hang-up is shown locally only) reached the caller as it is.
  std::string caller = WithoutEscapes(door.Received);
  std::vector<std::string> rows = Lines(ReadHostFile(host.Root + "/screen.txt"));
  size_t lastPrompt = 0;
  for (size_t i = 0; i < rows.size(); ++i) {
    if (rows[i].find("Q)uit: ") != std::string::npos) lastPrompt = i;
  }
  int compared = 0;
  for (size_t i = 0; i <= lastPrompt; ++i) {
    std::string row = rows[i];
    while (!row.empty() && row.back() == ' ') row.pop_back();
    bool plain = !row.empty();
    for (char ch : row) plain = plain && static_cast<unsigned char>(ch) < 0x80;
    if (!plain) continue;
    ++compared;
    EXPECT_NE(caller.find(row), std::string::npos) << "screen row not sent: " << row;
  }
  EXPECT_GT(compared, 5);
}

TEST(RemoteSession, GoodbyeHangsUpAfterTheFarewell) {
  SampleHost host = MakeSampleHost(RemoteCaller);
  Line door = StartDoorOnLine(host);
  ASSERT_GT(door.Door, 0);
  ASSERT_TRUE(ReadUntil(door, MenuPrompt)) << door.Received;
  Type(door, "g\r");
  EXPECT_TRUE(ReadUntilHungUp(door));  // the door dropped DTR: the pty closed
  EXPECT_NE(door.Received.find("  Thanks for calling ..."), std::string::npos) << door.Received;
  EXPECT_EQ(FinishDoor(door), 0);
  EXPECT_NE(LogOf(host).find("G)oodbye"), std::string::npos);
}

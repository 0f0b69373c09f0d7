// A remote session over a pty, driven by a scripted caller: the caller gets
// the screens byte for byte as they are drawn locally, answers typed ahead
// are taken, Goodbye hangs the line up (Quit and option H leave it up), and
// a caller who hangs up ends the door with the carrier text in the log and
// the node's PID record restored.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <termios.h>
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

namespace {

// Whether the line's output speed reads B0 (a pty's hang-up) within seconds.
bool SpeedFallsToZero(int lineFd, int seconds) {
  for (int i = 0;; ++i) {
    termios mode{};
    if (tcgetattr(lineFd, &mode) == 0 && cfgetospeed(&mode) == B0) return true;
    if (i >= seconds * 20) return false;
    usleep(50000);
  }
}

}  // namespace

// The host keeps a descriptor of the door's side open, as a BBS that owns
// the line does: closing the door's own descriptor alone would tell it nothing.
TEST(RemoteSession, GoodbyeHangsUpAfterTheFarewell) {
  SampleHost host = MakeSampleHost(RemoteCaller);
  Line door = StartDoorOnLine(host);
  ASSERT_GT(door.Door, 0);
  int held = open(ptsname(door.Caller), O_RDWR | O_NOCTTY);
  ASSERT_GE(held, 0);
  ASSERT_TRUE(ReadUntil(door, MenuPrompt)) << door.Received;
  EXPECT_FALSE(SpeedFallsToZero(held, 0));
  Type(door, "g\r");
  ASSERT_TRUE(ReadUntil(door, "  Thanks for calling ...")) << door.Received;
  EXPECT_TRUE(SpeedFallsToZero(held, 20));
  close(held);
  EXPECT_TRUE(ReadUntilHungUp(door));  // and the door's own descriptor is closed
  EXPECT_EQ(FinishDoor(door), 0);
  EXPECT_NE(LogOf(host).find("G)oodbye"), std::string::npos);
}

namespace {

// The door with its line on fd:N, one end of a socket pair; the test keeps
// its own copy of the door's end open, as a BBS that handed it over would,
// so the caller's end reads end of file only when the door hangs up.
struct SocketLine {
  Line Door;
  int DoorEnd = -1;
};

SocketLine StartDoorOnSocket(const SampleHost& host, const std::string& options) {
  SocketLine line;
  int pair[2];
  int keys[2];
  if (socketpair(AF_UNIX, SOCK_STREAM, 0, pair) != 0 || pipe(keys) != 0) return line;
  std::vector<std::string> env;
  for (const auto& [name, value] : host.Env) env.push_back(name + "=" + value);
  env.push_back("NORDA_COM1=fd:" + std::to_string(pair[0]));
  std::string program = BuiltProgram("norda");
  line.Door.Door = fork();
  if (line.Door.Door == 0) {
    std::vector<char*> argv = {program.data(), const_cast<char*>(options.c_str()),
                               const_cast<char*>("C:"), nullptr};
    std::vector<char*> envp;
    for (std::string& entry : env) envp.push_back(entry.data());
    envp.push_back(nullptr);
    int quiet = open("/dev/null", O_WRONLY);
    dup2(keys[0], 0);
    dup2(quiet, 1);
    dup2(quiet, 2);
    close(keys[1]);
    close(pair[1]);
    if (chdir(host.Root.c_str()) != 0) _exit(127);
    execve(program.c_str(), argv.data(), envp.data());
    _exit(127);
  }
  close(keys[0]);
  line.Door.Keyboard = keys[1];
  line.Door.Caller = pair[1];
  line.DoorEnd = pair[0];
  return line;
}

// Waits for the door to end while reading what it sends; its exit code.
int AwaitDoorExit(Line& line) {
  for (int i = 0; i < 600; ++i) {
    pollfd entry{line.Caller, POLLIN, 0};
    char buffer[4096];
    while (poll(&entry, 1, 0) > 0 && read(line.Caller, buffer, sizeof buffer) > 0) {
    }
    int status = 0;
    if (waitpid(line.Door, &status, WNOHANG) == line.Door) {
      return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    usleep(100000);
  }
  kill(line.Door, SIGKILL);
  waitpid(line.Door, nullptr, 0);
  return -1;
}

// After the door has ended: whether the caller's end reads end of file.
bool CallerSeesHangUp(int caller) {
  char buffer[4096];
  for (;;) {
    pollfd entry{caller, POLLIN, 0};
    if (poll(&entry, 1, 200) <= 0) return false;
    if (read(caller, buffer, sizeof buffer) <= 0) return true;
  }
}

}  // namespace

TEST(RemoteSession, OnlyAGoodbyeWithoutOptionHHangsUpTheLine) {
  struct Case {
    std::string Options, Keys;
    bool HangUp;
    int ExitCode;
  } cases[] = {{"-", "g\r", true, 0}, {"-", "q\r", false, 0}, {"H", "g\r", false, 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Options + " " + c.Keys.substr(0, 1));
    SampleHost host = MakeSampleHost(RemoteCaller);
    SocketLine line = StartDoorOnSocket(host, c.Options);
    ASSERT_GT(line.Door.Door, 0);
    ASSERT_TRUE(ReadUntil(line.Door, MenuPrompt)) << line.Door.Received;
    Type(line.Door, c.Keys);
    EXPECT_EQ(AwaitDoorExit(line.Door), c.ExitCode);
    EXPECT_EQ(CallerSeesHangUp(line.Door.Caller), c.HangUp);
    close(line.Door.Caller);
    close(line.Door.Keyboard);
    close(line.DoorEnd);
  }
}

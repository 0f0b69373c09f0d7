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

#include "tests/program_runner.h"

namespace {

const std::string Esc = "\x1b";
// The sample's caller, on a line at 38400 with a 14400 connection.
const std::vector<std::string> RemoteCaller = {"--speed", "38400,14400"};
const std::string MenuPrompt = Esc + "[36mG" + Esc + "[33m)oodbye " + Esc + "[36mQ" +
                               Esc + "[33m)uit: " + Esc + "[0m";

// The door on COM1 (the sample's CM 1) with the caller at the pty's master.
struct RemoteDoor {
  pid_t Pid = -1;
  int Caller = -1;         // pty master: the caller's side of the line
  int Keyboard = -1;       // the door's standard input, kept open and empty
  std::string Received;    // every byte the caller got
  int ExitCode = -1;
};

RemoteDoor StartRemoteDoor(const SampleHost& host) {
  RemoteDoor door;
  door.Caller = posix_openpt(O_RDWR | O_NOCTTY);
  if (door.Caller < 0 || grantpt(door.Caller) != 0 || unlockpt(door.Caller) != 0) return door;
  std::vector<std::string> env;
  for (const auto& [name, value] : host.Env) env.push_back(name + "=" + value);
  env.push_back(std::string("NORDA_COM1=") + ptsname(door.Caller));
  env.push_back("NORDA_SCREEN=" + host.Root + "/screen.txt");
  int keys[2];
  if (pipe(keys) != 0) return door;
  std::string program = BuiltProgram("norda");
  door.Pid = fork();
  if (door.Pid == 0) {
    std::vector<char*> argv = {const_cast<char*>(program.c_str()), const_cast<char*>("-"),
                               const_cast<char*>("C:"), nullptr};
    std::vector<char*> envp;
    for (std::string& entry : env) envp.push_back(entry.data());
    envp.push_back(nullptr);
    int quiet = open("/dev/null", O_WRONLY);
    dup2(keys[0], 0);
    dup2(quiet, 1);
    dup2(quiet, 2);
    close(keys[1]);
    close(door.Caller);
    if (chdir(host.Root.c_str()) != 0) _exit(127);
    execve(program.c_str(), argv.data(), envp.data());
    _exit(127);
  }
  close(keys[0]);
  door.Keyboard = keys[1];
  return door;
}

// One read of what the door sent, waiting up to 100 ms: 1 bytes came,
// 0 none, -1 the door's side has closed the line (EIO on the master).
int ReadSome(RemoteDoor& door) {
  pollfd entry{door.Caller, POLLIN, 0};
  if (poll(&entry, 1, 100) <= 0) return 0;
  char buffer[4096];
  ssize_t n = read(door.Caller, buffer, sizeof buffer);
  if (n <= 0) return -1;
  door.Received.append(buffer, size_t(n));
  return 1;
}

// Reads until text has arrived (after `from`); false when the line closed
// or the time ran out first.
bool ReadUntil(RemoteDoor& door, const std::string& text, size_t from = 0, int seconds = 20) {
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
  while (door.Received.find(text, from) == std::string::npos) {
    if (std::chrono::steady_clock::now() > deadline || ReadSome(door) < 0) return false;
  }
  return true;
}

// Reads until the door's side closes the line; false when it stays open.
bool ReadUntilHungUp(RemoteDoor& door, int seconds = 20) {
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
  while (std::chrono::steady_clock::now() < deadline) {
    if (ReadSome(door) < 0) return true;
  }
  return false;
}

void Type(RemoteDoor& door, const std::string& keys) {
  ASSERT_EQ(write(door.Caller, keys.data(), keys.size()), ssize_t(keys.size()));
}

bool WaitForExit(RemoteDoor& door, int seconds = 20) {
  for (int i = 0; i < seconds * 10; ++i) {
    int status = 0;
    if (waitpid(door.Pid, &status, WNOHANG) == door.Pid) {
      door.ExitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
      return true;
    }
    usleep(100000);
  }
  kill(door.Pid, SIGKILL);
  waitpid(door.Pid, nullptr, 0);
  return false;
}

void Finish(RemoteDoor& door) {
  if (door.Caller >= 0) close(door.Caller);
  if (door.Keyboard >= 0) close(door.Keyboard);
  door.Caller = door.Keyboard = -1;
}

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
  RemoteDoor door = StartRemoteDoor(host);
  ASSERT_GT(door.Pid, 0);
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
  ASSERT_TRUE(WaitForExit(door));
  Finish(door);
  EXPECT_EQ(door.ExitCode, 0);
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
  RemoteDoor door = StartRemoteDoor(host);
  ASSERT_GT(door.Pid, 0);
  ASSERT_TRUE(ReadUntil(door, MenuPrompt)) << door.Received;
  Type(door, "g\r");
  EXPECT_TRUE(ReadUntilHungUp(door));  // the door dropped DTR: the pty closed
  EXPECT_NE(door.Received.find("  Thanks for calling ..."), std::string::npos) << door.Received;
  ASSERT_TRUE(WaitForExit(door));
  Finish(door);
  EXPECT_EQ(door.ExitCode, 0);
  EXPECT_NE(LogOf(host).find("G)oodbye"), std::string::npos);
}

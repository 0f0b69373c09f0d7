// A remote download over a pty: the caller's side runs lrzsz's receivers
// on the line. The packet arrives byte for byte with the batch protocols
// bringing the tagged file along; a caller who aborts with Ctrl-X leaves
// every pointer, counter and list as it was.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "store/user_settings.h"
#include "tests/program_runner.h"

namespace fs = std::filesystem;

namespace {

const std::string MenuPrompt = "\x1b[36mQ\x1b[33m)uit: \x1b[0m";
const std::string ReadyText = "] to abort.";
// The sample's caller, on a line at 38400 with a 14400 connection.
const std::vector<std::string> RemoteCaller = {"--speed", "38400,14400"};

struct Line {
  pid_t Door = -1;
  int Caller = -1;    // pty master
  int Keyboard = -1;  // the door's standard input, open and empty
  std::string Received;
};

Line StartDoor(const SampleHost& host) {
  Line line;
  line.Caller = posix_openpt(O_RDWR | O_NOCTTY);
  if (line.Caller < 0 || grantpt(line.Caller) != 0 || unlockpt(line.Caller) != 0) return line;
  std::vector<std::string> env;
  for (const auto& [name, value] : host.Env) env.push_back(name + "=" + value);
  env.push_back(std::string("NORDA_COM1=") + ptsname(line.Caller));
  int keys[2];
  if (pipe(keys) != 0) return line;
  std::string program = BuiltProgram("norda");
  line.Door = fork();
  if (line.Door == 0) {
    std::vector<char*> argv = {program.data(), const_cast<char*>("-"), const_cast<char*>("C:"),
                               nullptr};
    std::vector<char*> envp;
    for (std::string& entry : env) envp.push_back(entry.data());
    envp.push_back(nullptr);
    int quiet = open("/dev/null", O_WRONLY);
    dup2(keys[0], 0);
    dup2(quiet, 1);
    dup2(quiet, 2);
    close(keys[1]);
    close(line.Caller);
    if (chdir(host.Root.c_str()) != 0) _exit(127);
    execve(program.c_str(), argv.data(), envp.data());
    _exit(127);
  }
  close(keys[0]);
  line.Keyboard = keys[1];
  return line;
}

// Reads until text arrives after `from`; false on hang-up or time-out.
bool ReadUntil(Line& line, const std::string& text, size_t from = 0, int seconds = 60) {
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
  while (line.Received.find(text, from) == std::string::npos) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    pollfd entry{line.Caller, POLLIN, 0};
    if (poll(&entry, 1, 100) <= 0) continue;
    char buffer[4096];
    ssize_t n = read(line.Caller, buffer, sizeof buffer);
    if (n <= 0) return false;
    line.Received.append(buffer, size_t(n));
  }
  return true;
}

void Type(Line& line, const std::string& keys) {
  ASSERT_EQ(write(line.Caller, keys.data(), keys.size()), ssize_t(keys.size()));
}

// NORDA.CTL with its header and JOHN DOE's record using the protocol.
std::string SettingsFileFor(char protocol) {
  std::string file(2 * SettingsRecordSize, '\0');
  UserSettings john = DefaultSettings("JOHN DOE");
  john.Protocol = protocol;
  john.Online = 0;
  EncodeSettings(DefaultSettings(SettingsRevision), reinterpret_cast<uint8_t*>(file.data()));
  EncodeSettings(john, reinterpret_cast<uint8_t*>(file.data()) + SettingsRecordSize);
  return file;
}

// Runs an lrzsz receiver on the line in the folder; its exit code.
int ReceiveOnLine(Line& line, const std::vector<std::string>& args, const std::string& folder) {
  pid_t child = fork();
  if (child == 0) {
    std::vector<char*> argv;
    for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
    argv.push_back(nullptr);
    int quiet = open("/dev/null", O_WRONLY);
    dup2(line.Caller, 0);
    dup2(line.Caller, 1);
    dup2(quiet, 2);  // progress on standard error would corrupt the line
    if (chdir(folder.c_str()) != 0) _exit(127);
    alarm(120);
    execv(argv[0], argv.data());
    _exit(127);
  }
  int status = 0;
  waitpid(child, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

int FinishDoor(Line& line, int seconds = 60) {
  int code = -1;
  for (int i = 0; i < seconds * 10; ++i) {
    char buffer[4096];
    pollfd entry{line.Caller, POLLIN, 0};
    if (line.Caller >= 0 && poll(&entry, 1, 0) > 0 && read(line.Caller, buffer, sizeof buffer) <= 0) {
      close(line.Caller);  // the door hung up
      line.Caller = -1;
    }
    int status = 0;
    if (waitpid(line.Door, &status, WNOHANG) == line.Door) {
      code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
      break;
    }
    usleep(100000);
  }
  if (code == -1) {
    kill(line.Door, SIGKILL);
    waitpid(line.Door, nullptr, 0);
  }
  if (line.Caller >= 0) close(line.Caller);
  close(line.Keyboard);
  return code;
}

// The caller's settings record, the tag list and every board's pointers.
std::string CommittedState(const SampleHost& host) {
  std::string state = ReadHostFile(SamplePath(host, "GT/GT_TAG.LST")) + "|" +
                      ReadHostFile(SamplePath(host, "GT/LINES/USER.CTL")) + "|" +
                      ReadHostFile(SamplePath(host, "GT/LINES/NORDA.CTL")) + "|";
  std::vector<std::string> boards;
  for (const auto& entry : fs::recursive_directory_iterator(host.Root + "/GT/MSG"))
    if (entry.path().filename() == "USER_MSG.CTL") boards.push_back(entry.path().string());
  std::sort(boards.begin(), boards.end());
  for (const std::string& board : boards) state += ReadHostFile(board);
  return state;
}

}  // namespace

TEST(RemoteDownload, EachReceiverGetsThePacketByteForByte) {
  struct Case {
    char Protocol;
    std::vector<std::string> Receiver;
    bool Batch;  // the tagged file comes along
  } cases[] = {
      {'Z', {"/usr/bin/rz", "-y", "-q"}, true},
      {'B', {"/usr/bin/rb", "-y", "-q"}, true},
      {'X', {"/usr/bin/rx", "-q", "NORDATST.QWK"}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Protocol);
    SampleHost host = MakeSampleHost(RemoteCaller);
    WriteHostFile(SamplePath(host, "GT/LINES") + "/NORDA.CTL", SettingsFileFor(c.Protocol));
    std::string gtLogBefore = ReadHostFile(SamplePath(host, "GT/LOGS/GT.LOG"));
    Line line = StartDoor(host);
    ASSERT_GT(line.Door, 0);
    ASSERT_TRUE(ReadUntil(line, MenuPrompt)) << line.Received;
    size_t mark = line.Received.size();
    Type(line, "d\r");
    ASSERT_TRUE(ReadUntil(line, ReadyText, mark)) << line.Received.substr(mark);
    std::string folder = MakeTempFolder("receiver");
    EXPECT_EQ(ReceiveOnLine(line, c.Receiver, folder), 0);
    mark = line.Received.size();
    ASSERT_TRUE(ReadUntil(line, "]angup now", mark)) << line.Received.substr(mark);
    std::string sent = ReadHostFile(SamplePath(host, "NORDA1.WRK/NORDATST.QWK"));
    Type(line, "h");
    EXPECT_EQ(FinishDoor(line), 0);

    ASSERT_FALSE(sent.empty());
    std::string got = ReadHostFile(folder + "/NORDATST.QWK");
    if (!c.Batch) {  // XMODEM pads the last block with 1Ah
      while (got.size() > sent.size() && got.back() == '\x1a') got.pop_back();
    }
    EXPECT_TRUE(got == sent) << got.size() << " of " << sent.size();
    std::string log = ReadHostFile(SamplePath(host, "GT/LOGS/NORDA1.LOG"));
    EXPECT_NE(log.find("transmit " + std::to_string(sent.size()) + " bytes of [NORDATST.QWK] at "),
              std::string::npos) << log;
    std::string gtLog = ReadHostFile(SamplePath(host, "GT/LOGS/GT.LOG"));
    if (c.Batch) {
      EXPECT_EQ(ReadHostFile(folder + "/TOOLS.ZIP"),
                ReadHostFile(SamplePath(host, "GT/FILES/UTILS/TOOLS.ZIP")));
      EXPECT_FALSE(HostFileExists(SamplePath(host, "GT/GT_TAG.LST")));
      EXPECT_NE(gtLog.find("   ZMODEM TX: 1 FILES  2048 BYTES  0:00.00 TIME  0 CPS\r\n"),
                std::string::npos) << gtLog;
      EXPECT_NE(gtLog.find("     TOOLS.ZIP    00000042\r\n"), std::string::npos) << gtLog;
    } else {
      EXPECT_FALSE(HostFileExists(folder + "/TOOLS.ZIP"));
      EXPECT_TRUE(HostFileExists(SamplePath(host, "GT/GT_TAG.LST")));
      EXPECT_EQ(gtLog.find("ZMODEM TX"), std::string::npos) << gtLog;
    }
  }
}

TEST(RemoteDownload, CallerWhoAbortsChangesNothing) {
  SampleHost host = MakeSampleHost(RemoteCaller);
  Line line = StartDoor(host);
  ASSERT_GT(line.Door, 0);
  ASSERT_TRUE(ReadUntil(line, MenuPrompt)) << line.Received;
  std::string before = CommittedState(host);
  size_t mark = line.Received.size();
  Type(line, "d\r");
  ASSERT_TRUE(ReadUntil(line, ReadyText, mark)) << line.Received.substr(mark);
  // Once sz asks for a receiver (ZRQINIT), the caller aborts it.
  ASSERT_TRUE(ReadUntil(line, "**\x18" "B00", mark)) << line.Received.substr(mark);
  Type(line, std::string(10, '\x18'));
  mark = line.Received.size();
  ASSERT_TRUE(ReadUntil(line, "Child Process Exits with Errorlevel ", mark))
      << line.Received.substr(mark);
  ASSERT_TRUE(ReadUntil(line, MenuPrompt, mark));
  EXPECT_EQ(CommittedState(host), before);
  Type(line, "q\r");
  EXPECT_EQ(FinishDoor(line), 0);
  EXPECT_EQ(ReadHostFile(SamplePath(host, "GT/LOGS/NORDA1.LOG")).find("transmit "),
            std::string::npos);
}

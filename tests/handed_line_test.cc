// The door on a line the host hands over as an open descriptor ("fd:N"),
// started by a host that also leaves its own side of the line open in the
// door: the door keeps the line it was given, drops what else it inherited,
// and so sees the caller hang up.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "tests/caller_line.h"

namespace {

Line StartDoorOnHandedLine(const SampleHost& host) {
  Line line;
  line.Caller = posix_openpt(O_RDWR | O_NOCTTY);
  if (line.Caller < 0 || grantpt(line.Caller) != 0 || unlockpt(line.Caller) != 0) return line;
  std::string slave = ptsname(line.Caller);
  int keys[2];
  if (pipe(keys) != 0) return line;
  std::string program = BuiltProgram("norda");
  line.Door = fork();
  if (line.Door == 0) {
    int handed = open(slave.c_str(), O_RDWR | O_NOCTTY);
    std::vector<std::string> env;
    for (const auto& [name, value] : host.Env) env.push_back(name + "=" + value);
    env.push_back("NORDA_COM1=fd:" + std::to_string(handed));
    std::vector<char*> envp;
    for (std::string& entry : env) envp.push_back(entry.data());
    envp.push_back(nullptr);
    char* argv[] = {program.data(), const_cast<char*>("-"), const_cast<char*>("C:"), nullptr};
    int quiet = open("/dev/null", O_WRONLY);
    dup2(keys[0], 0);
    dup2(quiet, 1);
    dup2(quiet, 2);
    // line.Caller and keys[1] stay open here, as a careless host leaves them.
    if (chdir(host.Root.c_str()) != 0) _exit(127);
    execve(program.c_str(), argv, envp.data());
    _exit(127);
  }
  close(keys[0]);
  line.Keyboard = keys[1];
  return line;
}

}  // namespace

TEST(HandedLine, TheDoorKeepsTheLineItIsGivenAndSeesTheCallerHangUp) {
  SampleHost host = MakeSampleHost(RemoteCaller);
  Line door = StartDoorOnHandedLine(host);
  ASSERT_GT(door.Door, 0);
  ASSERT_TRUE(ReadUntil(door, MenuPrompt)) << door.Received;
  close(door.Caller);  // the caller hangs up
  door.Caller = -1;
  EXPECT_EQ(FinishDoor(door, 20), 0);
  std::string log = ReadHostFile(SamplePath(host, "GT/LOGS/NORDA1.LOG"));
  EXPECT_NE(log.find("fatal error: no carrier present"), std::string::npos) << log;
}

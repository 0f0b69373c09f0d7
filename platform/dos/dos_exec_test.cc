// Running child programs: arguments, folder, environment, status word.
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>

#include "platform/dos/dos_test_fixture.h"

namespace {

// Runs small shell scripts through DosExec and checks what reached them by the files they leave.
// The probe writes its arguments, folder and one variable into the directory it starts in, so a
// test that reads them back first changes to C:\WORK. Its first argument chooses the ending:
// "kill" dies by signal, anything else is the exit code, 0 when absent. Exit code 9 reports that
// the descriptor numbered in DOOR_FD is open in the child.
class DosExecTest : public DosDrivesTest {
 protected:
  void SetUp() override {
    DosDrivesTest::SetUp();
    // A stand-in program: records what it was given, then ends as told.
    WriteHost("c/bin/probe.exe",
              "#!/bin/sh\n"
              "printf '%s|' \"$@\" > args.txt\n"
              "pwd > cwd.txt\n"
              "printf '%s' \"$NORDA_EXEC_MARK\" > env.txt\n"
              "if [ -n \"$DOOR_FD\" ] && [ -e /proc/$$/fd/$DOOR_FD ]; then exit 9; fi\n"
              "case \"$1\" in kill) kill -9 $$ ;; esac\n"
              "exit \"${1:-0}\"\n");
    // Without execute permission execve would refuse the script.
    chmod((C + "/bin/probe.exe").c_str(), 0755);
    MakeHostDir("c/work");
  }
};

TEST_F(DosExecTest, RunsTheProgramInTheCurrentFolder) {
  SetEnv("NORDA_EXEC_MARK", "door environment");
  ASSERT_EQ(DosChangeDir("C:\\WORK"), DosOk);
  uint16_t status = 0xFFFF;
  // The leading 3 is both an argument and the exit code; the uneven blanks check that SplitTail
  // yields no empty words.
  ASSERT_EQ(DosExec("C:\\BIN\\PROBE.EXE", "3  two   three", status), DosOk);
  EXPECT_EQ(status, 3);
  EXPECT_EQ(ReadHost("c/work/args.txt"), "3|two|three|");
  EXPECT_EQ(ReadHost("c/work/cwd.txt"), std::filesystem::canonical(C + "/work").string() + "\n");
  EXPECT_EQ(ReadHost("c/work/env.txt"), "door environment");
}

TEST_F(DosExecTest, GivesTheStatusWordAndDosErrors) {
  // Starting from 0xFFFF shows that the 0 expected below was really written by DosExec.
  uint16_t status = 0xFFFF;
  EXPECT_EQ(DosExec("C:\\BIN\\PROBE.EXE", "", status), DosOk);
  EXPECT_EQ(status, 0);
  EXPECT_EQ(DosExec("C:\\BIN\\PROBE.EXE", "kill", status), DosOk);
  EXPECT_EQ(status, 0x0100);  // ended abnormally: not an exit code
  EXPECT_EQ(DosExec("C:\\BIN\\PKZIP.EXE", "", status), DosFileNotFound);
  EXPECT_EQ(DosExec("C:\\BIN", "", status), DosFileNotFound);
  WriteHost("c/bin/plain.exe", "not a program");
  // The file is found, so the failure comes from execve and travels back through the report pipe.
  EXPECT_NE(DosExec("C:\\BIN\\PLAIN.EXE", "", status), DosOk);
}

TEST_F(DosExecTest, ChildrenDoNotInheritDoorFiles) {
  WriteHost("c/work/open.dat", "x");
  DosFile file;
  ASSERT_EQ(DosOpenRecords(file, "C:\\WORK\\OPEN.DAT", 1), DosOk);
  // The child tests this very number under /proc, so the file must stay open until DosExec
  // returns.
  SetEnv("DOOR_FD", std::to_string(file.Handle));
  uint16_t status = 0xFFFF;
  ASSERT_EQ(DosExec("C:\\BIN\\PROBE.EXE", "0", status), DosOk);
  EXPECT_EQ(status, 0);
  ASSERT_EQ(DosClose(file), DosOk);
}

// The child leads a group of its own, and what it leaves running there
// ends when the child does.
TEST_F(DosExecTest, TheChildsGroupEndsWithIt) {
  // Field 5 of the stat line is the process group, and $! is the sleep left in the background.
  WriteHost("c/bin/leaver.exe",
            "#!/bin/sh\n"
            "set -- $(cat /proc/$$/stat)\n"
            "echo $5 > group.txt\n"
            "sleep 30 &\n"
            "echo $! > left.txt\n");
  chmod((C + "/bin/leaver.exe").c_str(), 0755);
  ASSERT_EQ(DosChangeDir("C:\\WORK"), DosOk);
  uint16_t status = 0xFFFF;
  ASSERT_EQ(DosExec("C:\\BIN\\LEAVER.EXE", "", status), DosOk);
  EXPECT_NE(std::stol(ReadHost("c/work/group.txt")), static_cast<long>(getpgrp()));
  pid_t left = std::stoi(ReadHost("c/work/left.txt"));
  // Ended, or a zombie that nobody collects.
  std::string state;
  // Waits about two seconds at most, far less than the sleep's 30, so its natural end cannot pass
  // the test.
  for (int tries = 0; tries < 200; ++tries) {
    std::ifstream stat("/proc/" + std::to_string(left) + "/stat");
    std::string line;
    // The state letter follows the last ")" and a blank, since the program name in parentheses may
    // itself hold either.
    state = std::getline(stat, line) ? line.substr(line.rfind(')') + 2, 1) : "gone";
    if (state == "gone" || state == "Z") break;
    usleep(10000);
  }
  EXPECT_TRUE(state == "gone" || state == "Z") << state;
}

}  // namespace

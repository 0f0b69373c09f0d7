// R)eset over the line: the caller uploads the pointer file of an earlier
// packet with sz, and the door puts the joined conferences back to it.
#include <gtest/gtest.h>

#include <string>

#include "tests/caller_line.h"
#include "tests/program_runner.h"

TEST(RemoteReset, UploadedPointerFileRestoresThePointers) {
  SampleHost host = MakeSampleHost(RemoteCaller);
  // Conference 3 (BIG) back to 7 and conference 0 (MAIN) to 2; the high
  // word of a record is not part of the pointer.
  std::string pointers(510 * 4, '\0');
  pointers[3 * 4] = 7;
  pointers[3 * 4 + 2] = 1;
  pointers[0] = 2;
  std::string folder = MakeTempFolder("sender");
  WriteHostFile(folder + "/NORDATST.PTR", pointers);
  Line line = StartDoorOnLine(host);
  ASSERT_GT(line.Door, 0);
  ASSERT_TRUE(ReadUntil(line, MenuPrompt)) << line.Received;
  size_t mark = line.Received.size();
  Type(line, "r\r");
  ASSERT_TRUE(ReadUntil(line, "number of messages to displace: ", mark)) << line.Received.substr(mark);
  mark = line.Received.size();
  Type(line, "u\r");
  ASSERT_TRUE(ReadUntil(line, ReadyText, mark)) << line.Received.substr(mark);
  EXPECT_EQ(RunOnLine(line, {"/usr/bin/sz", "-q", "NORDATST.PTR"}, folder), 0);
  mark = line.Received.size();
  ASSERT_TRUE(ReadUntil(line, MenuPrompt, mark)) << line.Received.substr(mark);
  EXPECT_NE(line.Received.find("  3  LO/BIG       ", mark), std::string::npos)
      << line.Received.substr(mark);
  Type(line, "q\r");
  EXPECT_EQ(FinishDoor(line), 0);

  ProgramRun inspect;
  inspect.Env = host.Env;
  inspect.Args = {"caller", host.Root, "JOHN DOE"};
  std::string caller = RunProgram(BuiltProgram("gthost"), inspect).Output;
  EXPECT_NE(caller.find("conference 3 BIG C:\\GT\\MSG\\BIG: member (slot 185, record 1) last read 7 "),
            std::string::npos) << caller;
  EXPECT_NE(caller.find("conference 0 MAIN C:\\GT\\MSG\\MAIN: member (slot 185, record 2) last read 2 "),
            std::string::npos) << caller;
}

// COMMAND.COM: the local-mode copies of the door, through the drive map.
#include "dosbin/standin_harness.h"

namespace {

TEST_F(StandinTest, CommandCopiesThePacketIntoAFolderAndTheReplyByName) {
  std::string work = HostPath("NORDA1.WRK");
  MakeFolder(work);
  MakeFolder(HostPath("dl"));  // host case differs from the DOS name
  MakeFolder(HostPath("UP"));
  std::string packet = RandomBytes(5000, 9);
  WriteBytes(work + "/XXD.QWK", packet);
  WriteBytes(HostPath("UP/XXD.REP"), "reply");

  EXPECT_EQ(RunStandin("COMMAND.COM", {"/c", "copy", "XXD.QWK", "C:\\DL"}, work), 0);
  EXPECT_TRUE(ReadBytes(HostPath("dl/XXD.QWK")) == packet);
  EXPECT_EQ(RunStandin("COMMAND.COM", {"/c", "copy", "C:\\UP\\XXD.REP", "XXD.REP"}, work), 0);
  EXPECT_EQ(ReadBytes(work + "/XXD.REP"), "reply");

  EXPECT_NE(RunStandin("COMMAND.COM", {"/c", "copy", "C:\\UP\\NONE.REP", "NONE.REP"}, work), 0);
  EXPECT_NE(RunStandin("COMMAND.COM", {"/c", "copy", "XXD.QWK", "XXD.QWK"}, work), 0);
  EXPECT_TRUE(ReadBytes(work + "/XXD.QWK") == packet);
}

TEST_F(StandinTest, CommandRunsAProgramWithSeparateArguments) {
  std::string work = HostPath("");
  EXPECT_EQ(RunStandin("COMMAND.COM", {"/c", "test", "a b", "!=", "a"}, work), 0);
  EXPECT_EQ(RunStandin("COMMAND.COM", {"/c", "false"}, work), 1);
  EXPECT_NE(RunStandin("COMMAND.COM", {"/c", "no-such-program"}, work), 0);
}

}  // namespace

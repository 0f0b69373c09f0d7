// COMMAND.COM: the local-mode copies of the door, through the drive map, and
// copies and archives that fail part-way.
#include "dosbin/child_process.h"
#include "dosbin/host_paths.h"
#include "dosbin/standin_harness.h"

namespace {

// A stand-in run under a file-size limit, which fails its writes past the
// limit as a full disk would.
int RunWithSizeLimit(const std::string& program, std::vector<std::string> args,
                     const std::string& folder, size_t limitBytes) {
  std::vector<std::string> argv = {"prlimit", "--fsize=" + std::to_string(limitBytes),
                                   std::string(DOSBIN_DIR) + "/" + program};
  argv.insert(argv.end(), args.begin(), args.end());
  return RunTool({argv, folder, -1, -1, 2}, 60);
}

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

// A packet that does not fit: the copy into the packet folder and the
// archive made in place both fail, and the earlier packet stays whole.
TEST_F(StandinTest, AWriteFailingPartWayLeavesTheEarlierFileAsItWas) {
  std::string work = HostPath("NORDA1.WRK");
  std::string folder = HostPath("DL");
  MakeFolder(work);
  MakeFolder(folder);
  std::string earlier = RandomBytes(3000, 1);
  std::string packet = RandomBytes(300000, 2);
  struct Case {
    const char* Program;
    std::vector<std::string> Args;
    std::string Target;
  } cases[] = {
      {"COMMAND.COM", {"/c", "copy", "XXD.QWK", "C:\\DL"}, folder + "/XXD.QWK"},
      {"PKZIP.EXE", {"-ex", "-o", "XXD.QWK"}, work + "/XXD.QWK"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Program);
    WriteBytes(work + "/XXD.QWK", packet);
    WriteBytes(work + "/MESSAGES.DAT", packet);
    WriteBytes(c.Target, earlier);
    std::vector<std::string> before = FolderEntries(HostFolderOf(c.Target));
    EXPECT_NE(RunWithSizeLimit(c.Program, c.Args, work, 65536), 0);
    EXPECT_TRUE(ReadBytes(c.Target) == earlier);
    EXPECT_EQ(FolderEntries(HostFolderOf(c.Target)), before) << "nothing left behind";
  }
  // Without the limit the copy replaces it.
  WriteBytes(work + "/XXD.QWK", packet);
  EXPECT_EQ(RunStandin("COMMAND.COM", {"/c", "copy", "XXD.QWK", "C:\\DL"}, work), 0);
  EXPECT_TRUE(ReadBytes(folder + "/XXD.QWK") == packet);
}

TEST_F(StandinTest, CommandRunsAProgramWithSeparateArguments) {
  std::string work = HostPath("");
  EXPECT_EQ(RunStandin("COMMAND.COM", {"/c", "test", "a b", "!=", "a"}, work), 0);
  EXPECT_EQ(RunStandin("COMMAND.COM", {"/c", "false"}, work), 1);
  EXPECT_NE(RunStandin("COMMAND.COM", {"/c", "no-such-program"}, work), 0);
}

}  // namespace

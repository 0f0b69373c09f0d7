// Prepack downloads: "norda - D: XXD-JOHN DOE <folder>" builds the packet,
// compresses it with the caller's archiver, copies BBS ID + ".QWK" into the
// folder and commits the pointers, for each of ZIP, ARJ and LZH.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "store/user_settings.h"
#include "tests/program_runner.h"

namespace fs = std::filesystem;

namespace {

// NORDA.CTL with its header and JOHN DOE's record using the archive letter.
std::string SettingsFileFor(char compression) {
  std::string file(2 * SettingsRecordSize, '\0');
  UserSettings header = DefaultSettings(SettingsRevision);
  UserSettings john = DefaultSettings("JOHN DOE");
  john.Compression = compression;
  john.Online = 0;
  EncodeSettings(header, reinterpret_cast<uint8_t*>(file.data()));
  EncodeSettings(john, reinterpret_cast<uint8_t*>(file.data()) + SettingsRecordSize);
  return file;
}

// Every USER_MSG.CTL of the sample's boards, to see the pointers move.
std::vector<std::string> LastReadFileNames(const SampleHost& host) {
  std::vector<std::string> names;
  for (const auto& entry : fs::recursive_directory_iterator(host.Root + "/GT/MSG"))
    if (entry.path().filename() == "USER_MSG.CTL") names.push_back(entry.path().string());
  std::sort(names.begin(), names.end());
  return names;
}

std::string AllLastReadFiles(const SampleHost& host) {
  std::string all;
  for (const std::string& name : LastReadFileNames(host)) all += ReadHostFile(name);
  return all;
}

std::string Lower(std::string text) {
  for (char& ch : text) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
  return text;
}

// The member list of an archive, by the Debian tool of its format.
std::string MemberList(const std::string& archive, char compression) {
  ProgramRun run;
  run.Env = {{"PATH", "/usr/bin:/bin"}, {"HOME", "/tmp"}, {"LANG", "C"}};
  std::string tool;
  if (compression == 'Z') tool = "/usr/bin/unzip", run.Args = {"-Z1", archive};
  if (compression == 'A') tool = "/usr/bin/arj", run.Args = {"l", archive};
  if (compression == 'L') tool = "/usr/bin/lhasa", run.Args = {"l", archive};
  return Lower(RunProgram(tool, run).Output);
}

}  // namespace

TEST(PrepackDownload, LeavesARealArchiveInTheFolderForEachFormat) {
  struct Case {
    char Compression;
    std::string Magic;  // where the format's signature lies
    size_t At;
  } cases[] = {{'Z', "PK\x03\x04", 0}, {'A', "\x60\xea", 0}, {'L', "-lh", 2}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Compression);
    SampleHost host = MakeSampleHost();
    WriteHostFile(SamplePath(host, "GT/LINES") + "/NORDA.CTL", SettingsFileFor(c.Compression));
    fs::create_directories(host.Root + "/OUT");
    std::string pointersBefore = AllLastReadFiles(host);

    DoorRun run = RunDoor(host, {"-", "C:", "XXD-JOHN", "DOE", "C:\\OUT"});
    EXPECT_EQ(run.Result.ExitCode, 0) << run.Screen;
    std::string packet = host.Root + "/OUT/NORDATST.QWK";
    ASSERT_TRUE(HostFileExists(packet)) << run.Screen;
    std::string bytes = ReadHostFile(packet);
    EXPECT_EQ(bytes.substr(c.At, c.Magic.size()), c.Magic);
    std::string members = MemberList(packet, c.Compression);
    for (const char* name : {"messages.dat", "control.dat", "door.id", "nordatst.ptr"})
      EXPECT_NE(members.find(name), std::string::npos) << name << "\n" << members;
    EXPECT_NE(AllLastReadFiles(host), pointersBefore);  // committed after the copy
    EXPECT_FALSE(fs::exists(SamplePath(host, "NORDA1.WRK")));
  }
}

// The packet folder's disk is full for the next packet: the copy fails
// part-way, the earlier packet stays whole, the log and the screen say so
// and the pointers do not move.
TEST(PrepackDownload, ACopyThatFailsPartWayLeavesTheEarlierPacketAndThePointers) {
  SampleHost host = MakeSampleHost();
  WriteHostFile(SamplePath(host, "GT/LINES") + "/NORDA.CTL", SettingsFileFor('Z'));
  fs::create_directories(host.Root + "/OUT");
  std::vector<std::pair<std::string, std::string>> pointers;
  for (const std::string& name : LastReadFileNames(host)) pointers.emplace_back(name, ReadHostFile(name));
  const std::vector<std::string> prepack = {"-", "C:", "XXD-JOHN", "DOE", "C:\\OUT"};
  DoorRun first = RunDoor(host, prepack);
  std::string packet = host.Root + "/OUT/NORDATST.QWK";
  ASSERT_TRUE(HostFileExists(packet)) << first.Screen;
  std::string earlier = ReadHostFile(packet);
  ASSERT_GT(earlier.size(), 2048u);

  // The same messages are new again, and the copy may write 2 KB only.
  for (const auto& [name, bytes] : pointers) WriteHostFile(name, bytes);
  std::string command = host.Root + "/BIN/COMMAND.COM";
  std::string realCommand = fs::read_symlink(command).string();
  fs::remove(command);
  WriteHostFile(command, "#!/bin/sh\nexec prlimit --fsize=2048 " + realCommand + " \"$@\"\n");
  fs::permissions(command, fs::perms::owner_all);
  std::string logBefore = ReadHostFile(SamplePath(host, "GT/LOGS/NORDA1.LOG"));

  DoorRun second = RunDoor(host, prepack);
  EXPECT_EQ(second.Result.ExitCode, 0) << second.Screen;
  EXPECT_NE(second.Screen.find("Child Process Exits with Errorlevel 1"), std::string::npos) << second.Screen;
  std::string log = ReadHostFile(SamplePath(host, "GT/LOGS/NORDA1.LOG")).substr(logBefore.size());
  EXPECT_NE(log.find("Child Process Exits with Errorlevel 1"), std::string::npos) << log;
  EXPECT_TRUE(ReadHostFile(packet) == earlier);
  std::vector<std::string> left;
  for (const auto& entry : fs::directory_iterator(host.Root + "/OUT")) left.push_back(entry.path().filename());
  EXPECT_EQ(left, std::vector<std::string>{"NORDATST.QWK"});
  ProgramRun test;
  test.Env = {{"PATH", "/usr/bin:/bin"}, {"LANG", "C"}};
  test.Args = {"-t", packet};
  EXPECT_EQ(RunProgram("/usr/bin/unzip", test).ExitCode, 0);
  for (const auto& [name, bytes] : pointers) EXPECT_TRUE(ReadHostFile(name) == bytes) << name;
}

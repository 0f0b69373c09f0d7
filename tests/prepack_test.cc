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
std::string AllLastReadFiles(const SampleHost& host) {
  std::vector<std::string> names;
  for (const auto& entry : fs::recursive_directory_iterator(host.Root + "/GT/MSG"))
    if (entry.path().filename() == "USER_MSG.CTL") names.push_back(entry.path().string());
  std::sort(names.begin(), names.end());
  std::string all;
  for (const std::string& name : names) all += ReadHostFile(name);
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

// A temporary drive C: for in-process session tests.
#include "session/session_test_support.h"

#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "session/door_session.h"

namespace fs = std::filesystem;

void DoorFolderTest::SetUp() {
  // mkdtemp replaces the X's in place, so it needs this writable copy.
  std::string pattern = (fs::temp_directory_path() / "norda-unit-XXXXXX").string();
  Root = mkdtemp(pattern.data());
  fs::create_directories(Root + "/GT");
  setenv("NORDA_DRIVE_C", Root.c_str(), 1);
  DosResetMachine();
  ResetSessionRecords();
  // Set after the resets so that they stay in force; node 0's log is then read as "GT/NORDA0.LOG".
  Host.GtPath = Host.LogDir = Host.HomeDir = Host.DisplayDir = "C:\\GT";
  Session.DoorOptions = "";
}

void DoorFolderTest::TearDown() { fs::remove_all(Root); }

void DoorFolderTest::WriteFile(const std::string& relative, const std::string& bytes) {
  fs::create_directories(fs::path(Root + "/" + relative).parent_path());
  // The temporary stream closes with this statement, so the bytes are written before the test goes
  // on.
  std::ofstream(Root + "/" + relative, std::ios::binary) << bytes;
}

std::string DoorFolderTest::ReadFile(const std::string& relative) {
  // A missing file reads as "", just like an empty one.
  std::ifstream in(Root + "/" + relative, std::ios::binary);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

// The harness of every fuzz target: libFuzzer's entry points over a
// temporary drive C:, and the seed writer that make_seeds.sh calls.
#include <dirent.h>
#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iostream>
#include <set>
#include <sstream>

#include "fuzz/fuzz_target.h"
#include "door/fatal_end.h"
#include "platform/dos/dos.h"
#include "platform/keyboard/keyboard.h"
#include "platform/video/video.h"
#include "session/door_session.h"

namespace fs = std::filesystem;

namespace {

struct HarnessState {
  std::string Drive;  // host folder of drive C:
  std::string Input;  // the input of the run
  std::vector<std::string> Parts;  // one per Files entry
};
HarnessState Harness;

std::string ReadWhole(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

void WriteWhole(const fs::path& path, const std::string& bytes) {
  fs::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary) << bytes;
}

// The input cut into one part per file; missing parts are empty files.
std::vector<std::string> SplitInput(const std::string& input, size_t parts) {
  std::vector<std::string> files;
  if (parts == 0) return files;
  size_t start = 0;
  while (files.size() + 1 < parts) {
    size_t end = input.find(FileSeparator, start);
    if (end == std::string::npos) break;
    files.push_back(input.substr(start, end - start));
    start = end + FileSeparator.size();
  }
  files.push_back(input.substr(std::min(start, input.size())));
  files.resize(parts);
  return files;
}

// NORDA_FUZZ_SEEDS_FROM names the folder of sample files, NORDA_FUZZ_SEEDS_TO
// the corpus folder to fill. A seed whose first file is missing is skipped;
// its other missing files are empty.
void WriteSeeds(const std::string& from, const std::string& to) {
  fs::create_directories(to);
  int written = 0;
  for (const std::vector<std::string>& seed : Target.Seeds) {
    std::string joined;
    for (size_t k = 0; k < seed.size(); ++k) {
      fs::path path = fs::path(from) / seed[k];
      joined += (k == 0 ? "" : FileSeparator) + (fs::is_regular_file(path) ? ReadWhole(path) : "");
    }
    if (!fs::is_regular_file(fs::path(from) / seed[0])) continue;
    WriteWhole(fs::path(to) / ("seed" + std::to_string(++written)), joined);
  }
  std::cout << written << " seeds written to " << to << "\n";
}

void RemoveDrive() {
  std::error_code ignored;
  fs::remove_all(Harness.Drive, ignored);
}

void FreshDrive() {
  std::error_code ignored;
  for (const auto& entry : fs::directory_iterator(Harness.Drive)) fs::remove_all(entry.path(), ignored);
  fs::create_directories(Harness.Drive + "/GT");
}

// The open descriptors, without the one that reads them.
std::set<int> OpenDescriptors() {
  std::set<int> open;
  DIR* folder = opendir("/proc/self/fd");
  if (folder == nullptr) return open;
  while (dirent* entry = readdir(folder)) {
    if (entry->d_name[0] == '.') continue;
    int descriptor = atoi(entry->d_name);
    if (descriptor != dirfd(folder)) open.insert(descriptor);
  }
  closedir(folder);
  return open;
}

// Files the door left open when it ended are closed, as DOS closes a
// program's files at its end.
void CloseFilesOpenedSince(const std::set<int>& before) {
  for (int descriptor : OpenDescriptors()) {
    if (!before.count(descriptor)) close(descriptor);
  }
}

void ResetDoor() {
  DosResetMachine();
  ResetSessionRecords();
  InstallDoorFatalHandler();
  KeyboardUseTestInput();
  KeyboardEndInput();
  Host.GtPath = Host.LogDir = Host.HomeDir = Host.DisplayDir = Host.LineDir = "C:\\GT";
  Session.LocalMode = true;
  Session.UserName = Session.UserKey = "JOHN DOE";
  Session.StartDir = "C:\\GT";
}

}  // namespace

const std::string& FuzzInput() { return Harness.Input; }

const std::string& FuzzPart(size_t k) { return Harness.Parts.at(k); }

void WriteDriveFile(const std::string& relative, const std::string& bytes) {
  WriteWhole(fs::path(Harness.Drive) / relative, bytes);
}

void TypeAhead(const std::string& keys) {
  KeyboardUseTestInput();
  KeyboardPushBytes(keys);
  KeyboardEndInput();
}

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  const char* seedsFrom = getenv("NORDA_FUZZ_SEEDS_FROM");
  const char* seedsTo = getenv("NORDA_FUZZ_SEEDS_TO");
  if (seedsFrom && seedsTo) {
    WriteSeeds(seedsFrom, seedsTo);
    exit(0);
  }
  // Every run rewrites the drive: in memory when the machine allows.
  fs::path temporary = fs::is_directory("/dev/shm") ? fs::path("/dev/shm") : fs::temp_directory_path();
  std::string pattern = (temporary / "norda-fuzz-XXXXXX").string();
  if (!mkdtemp(pattern.data())) {
    std::cerr << "cannot make a temporary drive\n";
    exit(1);
  }
  Harness.Drive = pattern;
  atexit(RemoveDrive);
  setenv("NORDA_DRIVE_C", Harness.Drive.c_str(), 1);
  setenv("GTPATH", "C:\\GT", 1);
  setenv("COMSPEC", "C:\\BIN\\COMMAND.COM", 1);
  setenv("NORDA_EMS_KB", "0", 1);
  VideoReset();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (Target.MakeDrive) Target.MakeDrive();
  else FreshDrive();
  Harness.Input.assign(reinterpret_cast<const char*>(data), size);
  Harness.Parts = SplitInput(Harness.Input, Target.Files.size());
  for (size_t k = 0; k < Harness.Parts.size(); ++k) {
    if (!Target.Files[k].empty()) WriteDriveFile(Target.Files[k], Harness.Parts[k]);
  }
  std::set<int> openBefore = OpenDescriptors();
  ResetDoor();
  try {
    if (Target.Prepare) Target.Prepare();
    Target.Read();
  } catch (const DosProgramEnd&) {
    // The door refused the input and left through its fatal path.
  }
  CloseFilesOpenedSince(openBefore);
  if (Target.Check) Target.Check();
  return 0;
}

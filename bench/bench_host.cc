// Making the benchmarks' host with gthost, and keeping it as it was made.
#include "bench/bench_host.h"

#include <fcntl.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>

#include "bench/bench_figures.h"
#include "door/startup.h"
#include "platform/dos/dos.h"
#include "platform/keyboard/keyboard.h"
#include "store/user_settings.h"

namespace fs = std::filesystem;

namespace {

// Prepares sample hosts through gthost, runs the door on them and returns their files to an
// earlier state between runs. The gthost commands print environment settings, which this process
// takes over and the door process later inherits. For repeated runs the order is LearnChanges
// around a trial, AddChanges to merge several trials, KeepHost while the host is still as made,
// then RestoreHost before a run. Names are kept relative to the host's root, so changes learnt on
// one host can be applied to another made alike.
std::string Gthost() { return std::string(NORDA_BUILD_DIR) + "/gthost"; }

// Runs a gthost command and sets the "export NAME='VALUE'" lines it prints.
bool SetEnvironmentOf(const std::string& command) {
  FILE* out = popen(command.c_str(), "r");
  if (out == nullptr) return false;
  char line[4096];
  while (fgets(line, sizeof line, out) != nullptr) {
    std::string text(line);
    if (text.rfind("export ", 0) != 0) continue;
    size_t equals = text.find('=');
    // Skips the equals sign and the opening quote; the next line cuts at the last quote, dropping
    // the newline with it. "export A='b'" gives the name A and the value b.
    std::string value = text.substr(equals + 2);
    value = value.substr(0, value.rfind('\''));
    setenv(text.substr(7, equals - 7).c_str(), value.c_str(), 1);
  }
  return pclose(out) == 0;
}

// The sample's per-conference and per-packet limits raised so the whole
// board goes in (the limits scale by connect speed / 2400: 6 at 14400).
void RaiseLimits(const std::string& root) {
  std::string name = root + "/GT/NORDA.CNF";
  std::ifstream in(name, std::ios::binary);
  std::string text((std::istreambuf_iterator<char>(in)), {});
  for (const char* key : {"MA=", "MP="}) {
    // The newline in front ties the key to the start of a line, and makes the match four
    // characters long, hence at + 4 below.
    size_t at = text.find(std::string("\n") + key);
    if (at == std::string::npos) continue;
    size_t end = text.find_first_of(" \r\n", at + 4);
    text.replace(at + 4, end - at - 4, "10000");
  }
  std::ofstream(name, std::ios::binary) << text;
}

// JOHN DOE's settings with limits that let the whole board in.
void WriteSettings(const std::string& root, char compression) {
  // The file is two records in a row: the defaults under SettingsRevision first, then JOHN DOE's.
  std::string file(2 * SettingsRecordSize, '\0');
  UserSettings john = DefaultSettings("JOHN DOE");
  john.Compression = compression;
  john.Online = 0;
  john.MaxPacketKb = 65535;
  john.MaxPerConference = 65535;
  john.MaxPerPacket = 65535;
  EncodeSettings(DefaultSettings(SettingsRevision), reinterpret_cast<uint8_t*>(file.data()));
  EncodeSettings(john, reinterpret_cast<uint8_t*>(file.data()) + SettingsRecordSize);
  std::ofstream(root + "/GT/LINES/NORDA.CTL", std::ios::binary) << file;
}

// What a file or folder under the host is: folder or not, size and time.
struct Entry {
  bool Folder = false;
  uintmax_t Bytes = 0;
  fs::file_time_type Modified;
  // Compares all three fields, so a file rewritten at the same size still differs by its time.
  bool operator==(const Entry&) const = default;
};

// Maps each path below root to its entry. Errors go into a code instead of being thrown, so a root
// that cannot be opened gives an empty map.
std::map<std::string, Entry> ListHost(const std::string& root) {
  std::map<std::string, Entry> entries;
  std::error_code failed;
  for (const fs::directory_entry& item : fs::recursive_directory_iterator(root, failed)) {
    Entry entry;
    entry.Folder = item.is_directory(failed);
    if (!entry.Folder) entry.Bytes = item.file_size(failed);
    entry.Modified = item.last_write_time(failed);
    entries[fs::relative(item.path(), root).string()] = entry;
  }
  return entries;
}

}  // namespace

bool MakeBenchHost(const std::string& root, int messages, const std::string& options) {
  return SetEnvironmentOf(Gthost() + " make " + root + " --big " + std::to_string(messages) + " " + options +
                          " --dosbin " + NORDA_BUILD_DIR + "/dosbin");
}

bool UseBenchHost(const std::string& root) { return SetEnvironmentOf(Gthost() + " env " + root); }

bool MakeDownloadHost(const std::string& root, int messages, char compression) {
  if (!MakeBenchHost(root, messages)) return false;
  // The sample has the caller nearly up to date on the big board: from the start.
  std::string member = Gthost() + " member " + root + " \"JOHN DOE\" BIG --lastread 0 > /dev/null";
  if (system(member.c_str()) != 0) return false;
  // Both edits come after gthost has made the host, since RaiseLimits rewrites a file that must
  // already be there.
  RaiseLimits(root);
  WriteSettings(root, compression);
  return ReadyPrepackDownload(root);
}

bool ReadyPrepackDownload(const std::string& root) {
  std::error_code failed;
  fs::create_directories(root + "/OUT", failed);
  // This moves the whole process, so relative paths used afterwards start at the host's folder.
  if (failed || chdir(root.c_str()) != 0) return false;
  DosResetMachine();
  KeyboardUseTestInput();
  KeyboardEndInput();
  CommandLine.Parameters = {"-", "C:", "XXD-JOHN", "DOE", "C:\\OUT"};
  return true;
}

HostChanges LearnChanges(const std::string& root, const std::function<void()>& trial) {
  std::map<std::string, Entry> before = ListHost(root);
  trial();
  HostChanges changes;
  std::set<std::string> grown;
  std::map<std::string, Entry> after = ListHost(root);
  for (const auto& [name, entry] : before) {
    // Only files are listed here, because KeepHost saves bytes and a folder has none.
    if (!entry.Folder && !after.count(name)) changes.Files.push_back(name);  // the run removed it
  }
  for (const auto& [name, entry] : after) {
    auto was = before.find(name);
    if (was == before.end()) {
      std::string folder = fs::path(name).parent_path().string();
      // Only folders that existed before are noted, each once. If the run makes OUT/A and OUT/A/X,
      // OUT is listed and OUT/A is not, as removing OUT/A takes X with it. An empty parent name
      // stands for the root itself.
      if ((folder.empty() || before.count(folder)) && grown.insert(folder).second) changes.Folders.push_back(folder);
    } else if (!entry.Folder && !(was->second == entry)) {
      changes.Files.push_back(name);
    }
  }
  return changes;
}

void AddChanges(HostChanges& changes, const HostChanges& more) {
  auto add = [](std::vector<std::string>& to, const std::vector<std::string>& from) {
    for (const std::string& name : from) {
      if (std::find(to.begin(), to.end(), name) == to.end()) to.push_back(name);
    }
  };
  add(changes.Files, more.Files);
  add(changes.Folders, more.Folders);
}

// Call it before the run whose effects are to be undone: what it reads now is what RestoreHost
// writes back. An earlier content of keeper is dropped.
void KeepHost(HostKeeper& keeper, const std::string& root, const HostChanges& changes) {
  keeper = HostKeeper{root, {}, {}};
  for (const std::string& name : changes.Files) {
    std::ifstream in(fs::path(root) / name, std::ios::binary);
    if (in) keeper.Files[name] = std::string((std::istreambuf_iterator<char>(in)), {});
  }
  std::error_code failed;
  for (const std::string& name : changes.Folders) {
    // Makes the entry even for an empty folder, so that RestoreHost still clears what a run puts
    // there.
    std::set<std::string>& names = keeper.Folders[name];
    for (const fs::directory_entry& item : fs::directory_iterator(fs::path(root) / name, failed)) {
      names.insert(item.path().filename().string());
    }
  }
}

void RestoreHost(const HostKeeper& keeper) {
  for (const auto& [name, bytes] : keeper.Files) {
    std::ofstream(fs::path(keeper.Root) / name, std::ios::binary | std::ios::trunc) << bytes;
  }
  std::error_code failed;
  for (const auto& [name, names] : keeper.Folders) {
    // Gathered first and removed after the loop, because deleting entries while the iterator walks
    // the folder leaves unspecified what it still returns.
    std::vector<fs::path> extra;
    for (const fs::directory_entry& item : fs::directory_iterator(fs::path(keeper.Root) / name, failed)) {
      if (!names.count(item.path().filename().string())) extra.push_back(item.path());
    }
    for (const fs::path& path : extra) fs::remove_all(path, failed);
  }
}

double TimedDoorProcess(const std::string& root, const std::vector<std::string>& words, const std::string& keys) {
  // Sets the variables in this process, and execv hands them on to the door. They stay set after
  // the call.
  if (!UseBenchHost(root)) return -1;
  int input[2];
  if (pipe(input) != 0) return -1;
  // Keys longer than a pipe holds would wait for a reader: a benchmark's few do not.
  bool written = write(input[1], keys.data(), keys.size()) == static_cast<ssize_t>(keys.size());
  // Closed before the fork, so that no writer is left and the door meets the end of input after
  // the last key.
  close(input[1]);
  std::string door = std::string(NORDA_BUILD_DIR) + "/norda";
  // Holds pointers into door and words, not copies; both outlive the execv.
  std::vector<char*> argv = {door.data()};
  for (const std::string& word : words) argv.push_back(const_cast<char*>(word.c_str()));
  argv.push_back(nullptr);
  fflush(stdout);
  double start = WallSeconds();
  // With the keys not fully written no door is started: child is -1, status stays -1, and the
  // result is -1.
  pid_t child = written ? fork() : -1;
  if (child == 0) {
    int quiet = open("/dev/null", O_RDWR);
    dup2(input[0], 0);
    dup2(quiet, 1);
    dup2(quiet, 2);
    if (chdir(root.c_str()) != 0) _exit(127);
    execv(door.c_str(), argv.data());
    _exit(127);
  }
  close(input[0]);
  int status = -1;
  if (child > 0) waitpid(child, &status, 0);
  double seconds = WallSeconds() - start;
  return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? seconds : -1;
}

// The sample host, held in memory and restored by difference.
#include "fuzz/sample_host.h"

#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <stdexcept>
#include <vector>

namespace fs = std::filesystem;

namespace {

enum class EntryKind { Folder, File, Link };

// One entry of the sample, and what the drive's copy of it looked like
// when it was last written.
struct SampleEntry {
  EntryKind Kind = EntryKind::File;
  std::string Bytes;  // a file's contents, a link's target
  ino_t Inode = 0;
  timespec Changed{};
};

struct SampleState {
  bool Made = false;
  std::map<std::string, SampleEntry> Entries;  // by path below the drive; parents first
  // The file clock's tick when the last restore ended. The kernel stamps
  // files with a coarse clock, so a file written in that tick may be
  // written again in it with its change time unmoved: such a file is
  // compared byte by byte.
  timespec RestoredTick{};
};
SampleState Sample;

std::string DriveFolder() { return getenv("NORDA_DRIVE_C"); }

std::string ReadWhole(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

void TakeIn(const fs::path& root) {
  for (auto walk = fs::recursive_directory_iterator(root); walk != fs::recursive_directory_iterator(); ++walk) {
    SampleEntry entry;
    if (walk->is_symlink()) {
      entry.Kind = EntryKind::Link;
      entry.Bytes = fs::read_symlink(walk->path()).string();
    } else if (walk->is_directory()) {
      entry.Kind = EntryKind::Folder;
    } else {
      entry.Bytes = ReadWhole(walk->path());
    }
    Sample.Entries[walk->path().lexically_relative(root).string()] = entry;
  }
}

void MakeSample(const gthost::MakeOptions& options, const std::function<void(const std::string&)>& addFiles) {
  fs::path base = fs::is_directory("/dev/shm") ? fs::path("/dev/shm") : fs::temp_directory_path();
  std::string pattern = (base / "norda-fuzz-sample-XXXXXX").string();
  if (!mkdtemp(pattern.data())) throw std::runtime_error("cannot make a folder for the sample host");
  gthost::MakeSample(pattern, options);
  if (addFiles) addFiles(pattern);
  TakeIn(pattern);
  fs::remove_all(pattern);
  Sample.Made = true;
}

// The fuzzer's own timer signal can cut a write short: it is simply made
// again, since it writes the whole file.
void WriteFile(const std::string& path, const std::string& bytes) {
  for (;;) {
    int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0 && errno == EINTR) continue;
    if (fd < 0) throw std::runtime_error("cannot write " + path);
    size_t put = 0;
    while (put < bytes.size()) {
      ssize_t wrote = write(fd, bytes.data() + put, bytes.size() - put);
      if (wrote < 0 && errno == EINTR) continue;
      if (wrote < 0) throw std::runtime_error("cannot write " + path);
      put += static_cast<size_t>(wrote);
    }
    close(fd);
    return;
  }
}

void Remember(const std::string& path, SampleEntry& entry) {
  struct stat info{};
  if (lstat(path.c_str(), &info) != 0) throw std::runtime_error("cannot look at " + path);
  entry.Inode = info.st_ino;
  entry.Changed = info.st_ctim;
}

void PutBack(const std::string& path, SampleEntry& entry) {
  std::error_code ignored;
  fs::remove_all(path, ignored);
  switch (entry.Kind) {
    case EntryKind::Folder: fs::create_directory(path); break;
    case EntryKind::Link: fs::create_symlink(entry.Bytes, path); break;
    case EntryKind::File: WriteFile(path, entry.Bytes); break;
  }
  Remember(path, entry);
}

bool Before(const timespec& a, const timespec& b) {
  return a.tv_sec < b.tv_sec || (a.tv_sec == b.tv_sec && a.tv_nsec < b.tv_nsec);
}

bool Unchanged(const std::string& path, const SampleEntry& entry) {
  struct stat info{};
  if (lstat(path.c_str(), &info) != 0) return false;
  bool sameKind = entry.Kind == EntryKind::Folder ? S_ISDIR(info.st_mode)
                  : entry.Kind == EntryKind::Link ? S_ISLNK(info.st_mode)
                                                  : S_ISREG(info.st_mode);
  // A folder's own times move with its entries, which are looked at one by one.
  if (!sameKind || entry.Kind == EntryKind::Folder) return sameKind;
  bool stampsKept = info.st_ino == entry.Inode && info.st_ctim.tv_sec == entry.Changed.tv_sec &&
                    info.st_ctim.tv_nsec == entry.Changed.tv_nsec;
  if (!stampsKept) return false;
  if (Before(entry.Changed, Sample.RestoredTick)) return true;
  return entry.Kind == EntryKind::Link ? fs::read_symlink(path).string() == entry.Bytes
                                       : ReadWhole(path) == entry.Bytes;
}

// What the drive holds that the sample does not, removed.
void RemoveStrangers(const std::string& drive) {
  std::vector<fs::path> strangers;
  for (auto walk = fs::recursive_directory_iterator(drive); walk != fs::recursive_directory_iterator(); ++walk) {
    if (Sample.Entries.count(walk->path().lexically_relative(drive).string())) continue;
    strangers.push_back(walk->path());
    walk.disable_recursion_pending();
  }
  for (const fs::path& path : strangers) fs::remove_all(path);
}

}  // namespace

std::string BuiltDosbinFolder() { return NORDA_BUILD_DIR "/dosbin"; }

void UseSampleEnvironment() {
  for (const auto& [name, value] : gthost::DoorEnvironment(DriveFolder())) setenv(name.c_str(), value.c_str(), 1);
}

void RestoreSampleHost(const gthost::MakeOptions& options,
                       const std::function<void(const std::string&)>& addFiles) {
  if (!Sample.Made) MakeSample(options, addFiles);
  std::string drive = DriveFolder();
  RemoveStrangers(drive);
  for (auto& [relative, entry] : Sample.Entries) {
    std::string path = drive + "/" + relative;
    if (!Unchanged(path, entry)) PutBack(path, entry);
  }
  clock_gettime(CLOCK_REALTIME_COARSE, &Sample.RestoredTick);
}

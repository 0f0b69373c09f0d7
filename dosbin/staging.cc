// Staging folders and the flat, regular-files-only move out of them.
#include "dosbin/staging.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <dirent.h>
#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>

#include "common/text.h"
#include "dosbin/host_paths.h"

void ForEachEntryBelow(const std::string& folder,
                       const std::function<void(const std::string& path, const struct stat& info)>& visit) {
  DIR* dir = opendir(folder.c_str());
  if (dir == nullptr) return;
  while (dirent* entry = readdir(dir)) {
    std::string name = entry->d_name;
    if (name == "." || name == "..") continue;
    std::string path = folder + "/" + name;
    struct stat info{};
    // An entry that vanished since readdir is skipped. lstat keeps a link to a folder from
    // counting as a folder, so the recursion below cannot leave the tree or loop.
    if (lstat(path.c_str(), &info) != 0) continue;
    visit(path, info);
    if (S_ISDIR(info.st_mode)) ForEachEntryBelow(path, visit);
  }
  closedir(dir);
}

std::string MakeStagingFolder(const std::string& parent) {
  std::string pattern = parent + "/.norda-XXXXXX";
  // mkdtemp writes the chosen name over the X's, so it needs a writable, terminated copy.
  std::vector<char> buffer(pattern.begin(), pattern.end());
  buffer.push_back('\0');
  if (mkdtemp(buffer.data()) == nullptr) return "";
  return buffer.data();
}

void RemoveTree(const std::string& folder) {
  std::error_code ignored;
  std::filesystem::remove_all(folder, ignored);
}

int MoveOutRegularFiles(const std::string& staging, const std::string& target, bool upperCase) {
  std::vector<std::string> files;
  ForEachEntryBelow(staging, [&](const std::string& path, const struct stat& info) {
    // A link count above 1 means the file has another name somewhere, so it stays behind.
    if (S_ISREG(info.st_mode) && info.st_nlink == 1) files.push_back(path);
  });
  // Paths are gathered before any move, so renames cannot disturb the walk. Sorting settles
  // clashes: "a/X" and "b/X" both become "X", the later one replaces the first, and both are
  // counted.
  std::sort(files.begin(), files.end());
  int moved = 0;
  // The mask can only be read by setting it, hence the second call to put it back.
  const mode_t mask = umask(0);
  umask(mask);
  for (const std::string& path : files) {
    std::string name = FlatName(HostNameOf(path));
    if (name.empty()) continue;
    if (upperCase) name = UpperCase(name);
    std::string destination = target + "/" + MatchCaseless(target, name);
    struct stat existing{};
    if (lstat(destination.c_str(), &existing) == 0 && S_ISDIR(existing.st_mode)) return -1;
    // The tool's own mode bits are dropped: with mask 022 the file gets 0644.
    chmod(path.c_str(), 0666 & ~mask);
    if (rename(path.c_str(), destination.c_str()) != 0) return -1;
    ++moved;
  }
  return moved;
}


// DOS paths found on the host: each name matched without regard to case,
// and the folders of a path remembered once matched, so that an open looks
// at the host only for its last name. A remembered folder is checked on every
// use: the lookup of the last name fails when a folder on the way was renamed
// or removed (the whole path is then matched again), and a name that only a
// folder's listing could give (no exact name on the host) holds only while
// that folder is unchanged.
#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <ctime>

#include "platform/dos/dos.h"
#include "platform/dos/dos_internal.h"

namespace {

// Folders remembered at most; past it the memory starts afresh.
constexpr size_t RememberedFoldersLimit = 4096;
// A folder changed this recently (seconds) may change again within the
// same tick of the host's file times, unseen: its listing is not trusted.
constexpr int64_t ListingSettleSeconds = 2;

// How one name was found in a host folder.
struct NameMatch {
  std::string HostName;
  bool Stated = false;      // Info holds what stat gave for it
  struct stat Info {};
  bool Listed = false;      // chosen from the folder's listing: no exact name
  DosListingStamp Listing;  // that folder, when Listed
  bool Settled = true;      // the listing may be trusted later
};

enum class Lookup { Found, Missing, FolderGone };

DosListingStamp StampOf(const std::string& folder, const struct stat& info) {
  return {folder, info.st_mtim.tv_sec, info.st_mtim.tv_nsec, info.st_ino, info.st_dev};
}

bool SameStamp(const DosListingStamp& a, const DosListingStamp& b) {
  return a.Seconds == b.Seconds && a.Nanoseconds == b.Nanoseconds && a.Inode == b.Inode &&
         a.Device == b.Device;
}

// Finds a name in a host folder without regard to case: the exact name when
// it exists, else the first match in name order. FolderGone when the folder
// itself cannot be listed.
Lookup MatchHostName(const std::string& folder, const std::string& name, NameMatch& match) {
  match.HostName = name;
  if (stat(DosHostChild(folder, name).c_str(), &match.Info) == 0) {
    match.Stated = true;
    return Lookup::Found;
  }
  DIR* dir = opendir(folder.c_str());
  if (dir == nullptr) return Lookup::FolderGone;
  struct stat info {};
  match.Settled = fstat(dirfd(dir), &info) == 0 &&
                  time(nullptr) - info.st_mtim.tv_sec >= ListingSettleSeconds;
  match.Listing = StampOf(folder, info);
  std::string wanted = DosUpper(name);
  std::vector<std::string> matches;
  bool exact = false;  // there but not to stat: a link to nothing, say
  while (dirent* entry = readdir(dir)) {
    if (DosUpper(entry->d_name) == wanted) matches.push_back(entry->d_name);
    exact = exact || name == entry->d_name;
  }
  closedir(dir);
  if (exact) return Lookup::Found;
  if (matches.empty()) return Lookup::Missing;
  match.HostName = *std::min_element(matches.begin(), matches.end());
  match.Listed = true;
  match.Stated = stat(DosHostChild(folder, match.HostName).c_str(), &match.Info) == 0;
  return Lookup::Found;
}

// Matches the first count names as folders, one by one from the drive's
// root: 3 when one is missing or not a folder.
int MatchFolders(int drive, const std::vector<std::string>& names, size_t count,
                 DosFolderMatch& folders, bool& settled) {
  settled = true;
  folders.HostFolder = DosHostJoin(drive, {});
  for (size_t i = 0; i < count; ++i) {
    NameMatch match;
    if (MatchHostName(folders.HostFolder, names[i], match) != Lookup::Found || !match.Stated ||
        !S_ISDIR(match.Info.st_mode)) {
      return DosPathNotFound;
    }
    folders.Names.push_back(match.HostName);
    if (match.Listed) folders.Listings.push_back(match.Listing);
    settled = settled && match.Settled;
    folders.HostFolder = DosHostChild(folders.HostFolder, match.HostName);
  }
  return DosOk;
}

// "C\GT\LINES": the drive and the folder names as the door wrote them.
std::string FolderKey(int drive, const std::vector<std::string>& names, size_t count) {
  std::string key(1, static_cast<char>('A' + drive));
  for (size_t i = 0; i < count; ++i) {
    key += '\\';
    key += names[i];
  }
  return key;
}

// A remembered match whose listings still hold; it stays valid until the
// memory of folders next changes.
const DosFolderMatch* RecallFolder(const std::string& key) {
  auto& remembered = DosState().FolderMatches;
  auto found = remembered.find(key);
  if (found == remembered.end()) return nullptr;
  for (const DosListingStamp& listing : found->second.Listings) {
    struct stat info;
    if (stat(listing.Folder.c_str(), &info) != 0 || !SameStamp(StampOf(listing.Folder, info), listing)) {
      remembered.erase(found);
      return nullptr;
    }
  }
  return &found->second;
}

void RememberFolder(const std::string& key, const DosFolderMatch& folders) {
  auto& remembered = DosState().FolderMatches;
  if (remembered.size() >= RememberedFoldersLimit) remembered.clear();
  remembered[key] = folders;
}

void ForgetFolder(const std::string& key) { DosState().FolderMatches.erase(key); }

bool HasBadCharacter(const std::string& name) {
  return name.find('\0') != std::string::npos || name.find(':') != std::string::npos;
}

// How much of a path is looked up on the host.
enum class LastName { LookedUp, AsWritten };

int ResolveParts(const DosPathParts& parts, DosHostPath& path, bool mayRecall, LastName last) {
  path = DosHostPath{};
  path.Drive = parts.Drive;
  path.DosName = DosFullName(parts);
  size_t count = parts.Names.empty() ? 0 : parts.Names.size() - 1;
  std::string key = FolderKey(parts.Drive, parts.Names, count);
  const DosFolderMatch* remembered = count > 0 && mayRecall ? RecallFolder(key) : nullptr;
  bool recalled = remembered != nullptr;
  DosFolderMatch matched;
  if (!recalled) {
    bool settled = true;
    if (int error = MatchFolders(parts.Drive, parts.Names, count, matched, settled)) return error;
    if (count > 0 && settled) RememberFolder(key, matched);
  }
  const DosFolderMatch& folders = recalled ? *remembered : matched;
  path.Names.reserve(folders.Names.size() + 1);
  path.Names = folders.Names;
  const std::string& folder = folders.HostFolder;
  if (parts.Names.empty()) {
    path.Host = folder;
    path.LastExists = true;
    path.LastStated = stat(folder.c_str(), &path.LastInfo) == 0;
    return DosOk;
  }
  if (last == LastName::AsWritten) {
    path.Names.push_back(parts.Names.back());
    path.Host = DosHostChild(folder, path.Names.back());
    return DosOk;
  }
  NameMatch match;
  Lookup lookup = MatchHostName(folder, parts.Names.back(), match);
  if (lookup == Lookup::FolderGone && recalled) {
    // A folder on the way was renamed or removed since it was remembered.
    ForgetFolder(key);
    return ResolveParts(parts, path, false, last);
  }
  path.LastExists = lookup == Lookup::Found;
  path.Names.push_back(path.LastExists ? match.HostName : parts.Names.back());
  path.Host = DosHostChild(folder, path.Names.back());
  path.LastStated = path.LastExists && match.Stated;
  if (path.LastStated) path.LastInfo = match.Info;
  return DosOk;
}

// The parts of a DOS path that every resolution checks first.
int SplitPath(const std::string& dosPath, DosPathParts& parts) {
  if (int error = DosSplitPath(dosPath, parts)) return error;
  if (std::any_of(parts.Names.begin(), parts.Names.end(), HasBadCharacter)) return DosPathNotFound;
  return DosOk;
}

}  // namespace

int DosResolvePath(const std::string& dosPath, DosHostPath& path) {
  DosPathParts parts;
  if (int error = SplitPath(dosPath, parts)) return error;
  return ResolveParts(parts, path, true, LastName::LookedUp);
}

int DosResolveFolders(const std::string& dosPath, DosHostPath& path) {
  DosPathParts parts;
  if (int error = SplitPath(dosPath, parts)) return error;
  return ResolveParts(parts, path, true, LastName::AsWritten);
}

int DosToHostPath(const std::string& dosPath, std::string& hostPath) {
  DosHostPath path;
  int error = DosResolvePath(dosPath, path);
  hostPath = error == DosOk ? path.Host : "";
  return error;
}

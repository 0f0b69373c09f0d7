// DOS paths found on the host: each name matched without regard to case,
// and the folders of a path remembered once matched, so that an open looks
// at the host only for its last name. A remembered folder is checked on every
// use: the lookup of the last name fails when a folder on the way was renamed
// or removed (the whole path is then matched again), and a name that is not
// on the host as written holds only while that folder is unchanged.
//
// A lookup costs a handful of host calls however large the folder: the name
// as written first, then its other spellings. A name of few letters has few
// spellings, and each is tried (a board's message files: "00601.MES" has
// eight); for a longer name the upper-case spelling is tried and then the
// folder's listing, which is kept while the folder's time stamp stands still.
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <ctime>
#include <utility>

#include "platform/dos/dos.h"
#include "platform/dos/dos_internal.h"

namespace {

// Folders remembered at most; past it the memory starts afresh.
constexpr size_t RememberedFoldersLimit = 4096;
constexpr size_t KeptListingsLimit = 64;
// A name with at most this many letters is looked for in each of its
// spellings rather than in the folder's listing.
constexpr size_t SpelledLettersLimit = 3;
// A folder changed this recently may change again within the same tick of
// the host's file times, unseen: what was learned of it is not trusted.
// Times with nanoseconds move with the kernel's tick (at most 10 ms); times
// of whole seconds may stand for two.
constexpr int64_t FineSettleNanoseconds = 50'000'000;
constexpr int64_t CoarseSettleNanoseconds = 2'000'000'000;

// How one name was found in a host folder.
struct NameMatch {
  std::string HostName;
  bool Stated = false;      // Info holds what stat gave for it
  struct stat Info {};
  bool Listed = false;      // another spelling than the one written
  DosListingStamp Listing;  // that folder, when Listed
  bool Settled = true;      // the folder's stamp may be trusted later
};

enum class Lookup { Found, Missing, FolderGone };

DosListingStamp StampOf(const std::string& folder, const struct stat& info) {
  return {folder, info.st_mtim.tv_sec, info.st_mtim.tv_nsec, info.st_ino, info.st_dev};
}

bool SameStamp(const DosListingStamp& a, const DosListingStamp& b) {
  return a.Seconds == b.Seconds && a.Nanoseconds == b.Nanoseconds && a.Inode == b.Inode &&
         a.Device == b.Device;
}

// Whether the folder's last change lies far enough back that any later one
// moves its time stamp.
bool StampSettled(const struct stat& info) {
  timespec now {};
  clock_gettime(CLOCK_REALTIME, &now);
  int64_t age = (static_cast<int64_t>(now.tv_sec) - info.st_mtim.tv_sec) * 1'000'000'000 +
                (now.tv_nsec - info.st_mtim.tv_nsec);
  return age >= (info.st_mtim.tv_nsec != 0 ? FineSettleNanoseconds : CoarseSettleNanoseconds);
}

bool StatName(const std::string& folder, const std::string& name, NameMatch& match) {
  if (stat(DosHostChild(folder, name).c_str(), &match.Info) != 0) return false;
  match.HostName = name;
  match.Stated = true;
  return true;
}

bool HasCase(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

char LowerCase(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

// Tries every spelling of an upper-cased name, in name order (an upper-case
// letter sorts before its lower-case one), so the first found is the least.
bool StatSpellings(const std::string& folder, const std::string& upper, const std::string& tried,
                   NameMatch& match) {
  std::vector<size_t> letters;
  for (size_t i = 0; i < upper.size(); ++i) {
    if (HasCase(upper[i])) letters.push_back(i);
  }
  size_t count = letters.size();
  for (uint32_t lowered = 0; lowered < (1u << count); ++lowered) {
    std::string spelling = upper;
    for (size_t k = 0; k < count; ++k) {
      if (lowered & (1u << (count - 1 - k))) spelling[letters[k]] = LowerCase(spelling[letters[k]]);
    }
    if (spelling != tried && StatName(folder, spelling, match)) return true;
  }
  return false;
}

// Keeps the least spelling of each name.
void AddListedName(DosFolderListing& listing, const std::string& name) {
  auto [at, added] = listing.Names.emplace(DosUpper(name), name);
  if (!added && name < at->second) at->second = name;
}

// Reads the names of an open host folder into its listing.
bool ReadNames(int folderFd, DosFolderListing& listing) {
  alignas(dirent64) static char buffer[65536];
  for (;;) {
    ssize_t got = getdents64(folderFd, buffer, sizeof buffer);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) return got == 0;
    for (ssize_t at = 0; at < got;) {
      const auto* entry = reinterpret_cast<const dirent64*>(buffer + at);
      AddListedName(listing, entry->d_name);
      at += entry->d_reclen;
    }
  }
}

// The folder's listing as it stands: the one kept when the folder is
// unchanged since it was taken, else a new one, trusted later only when
// settled. Null when the folder cannot be listed.
const DosFolderListing* CurrentListing(const std::string& folder, const struct stat& info, bool settled) {
  auto& kept = DosState().FolderListings;
  DosListingStamp stamp = StampOf(folder, info);
  auto found = kept.find(folder);
  if (found != kept.end() && found->second.Trusted && SameStamp(found->second.Stamp, stamp)) {
    return &found->second;
  }
  int fd = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return nullptr;
  if (found == kept.end() && kept.size() >= KeptListingsLimit) kept.clear();
  DosFolderListing& listing = kept[folder];
  listing = DosFolderListing{stamp, settled, {}};
  bool read = ReadNames(fd, listing);
  close(fd);
  if (!read) {
    kept.erase(folder);
    return nullptr;
  }
  return &listing;
}

// A folder as stat saw it a moment ago on the way to it. A lookup in it
// takes that look for its own: the folder's stamp can only be older than
// one taken later, so a change since then makes the listing be taken again.
struct FolderLook {
  bool Stated = false;
  struct stat Info {};
};

// Finds a name in a host folder without regard to case: the name as written
// when it exists, else its least spelling on the host. FolderGone when the
// folder itself is not there.
Lookup MatchHostName(const std::string& folder, const std::string& name, NameMatch& match, const FolderLook& look) {
  match.HostName = name;
  if (StatName(folder, name, match)) return Lookup::Found;
  struct stat info = look.Info;
  if ((!look.Stated && stat(folder.c_str(), &info) != 0) || !S_ISDIR(info.st_mode)) return Lookup::FolderGone;
  match.Listed = true;
  match.Listing = StampOf(folder, info);
  match.Settled = StampSettled(info);
  std::string upper = DosUpper(name);
  size_t letters = std::count_if(upper.begin(), upper.end(), HasCase);
  if (letters <= SpelledLettersLimit) {
    return StatSpellings(folder, upper, name, match) ? Lookup::Found : Lookup::Missing;
  }
  if (upper != name && StatName(folder, upper, match)) return Lookup::Found;
  const DosFolderListing* listing = CurrentListing(folder, info, match.Settled);
  if (listing == nullptr) return Lookup::FolderGone;
  auto found = listing->Names.find(upper);
  if (found == listing->Names.end()) return Lookup::Missing;
  // There but not to stat (a link to nothing, say): found, not stated.
  if (!StatName(folder, found->second, match)) match.HostName = found->second;
  return Lookup::Found;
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

// Matches names start..count-1 as folders, one by one below the folders
// already matched: 3 when one is missing or not a folder. Each folder on
// the way is remembered while all is settled, so that its other children
// are matched from it.
int MatchFolders(const DosPathParts& parts, size_t start, size_t count, DosFolderMatch& folders, FolderLook& look) {
  bool settled = true;
  for (size_t i = start; i < count; ++i) {
    NameMatch match;
    if (MatchHostName(folders.HostFolder, parts.Names[i], match, look) != Lookup::Found || !match.Stated ||
        !S_ISDIR(match.Info.st_mode)) {
      return DosPathNotFound;
    }
    look = {true, match.Info};
    folders.Names.push_back(match.HostName);
    if (match.Listed) folders.Listings.push_back(match.Listing);
    settled = settled && match.Settled;
    folders.HostFolder = DosHostChild(folders.HostFolder, match.HostName);
    if (settled) RememberFolder(FolderKey(parts.Drive, parts.Names, i + 1), folders);
  }
  return DosOk;
}

bool HasBadCharacter(const std::string& name) {
  return std::any_of(name.begin(), name.end(), [](char c) { return c == '\0' || c == ':'; });
}

// Matches the first count names as folders, from the deepest parent
// remembered (a board's folder below the boards' folder costs one look),
// else from the drive's root.
int MatchFromKnownParent(const DosPathParts& parts, size_t count, bool mayRecall, DosFolderMatch& folders,
                         FolderLook& look) {
  look = FolderLook{};
  size_t start = count;
  const DosFolderMatch* parent = nullptr;
  while (mayRecall && start > 1 && parent == nullptr) parent = RecallFolder(FolderKey(parts.Drive, parts.Names, --start));
  if (parent == nullptr) start = 0;
  folders = parent != nullptr ? *parent : DosFolderMatch{{}, {}, DosHostJoin(parts.Drive, {})};
  int error = MatchFolders(parts, start, count, folders, look);
  if (error != DosOk && start > 0) {
    // The parent was renamed or removed since it was remembered.
    ForgetFolder(FolderKey(parts.Drive, parts.Names, start));
    return MatchFromKnownParent(parts, count, false, folders, look);
  }
  return error;
}

// How much of a path is looked up on the host.
enum class LastName { LookedUp, AsWritten };

int ResolveParts(const DosPathParts& parts, DosHostPath& path, bool mayRecall, LastName last) {
  path = DosHostPath{};
  path.Drive = parts.Drive;
  size_t count = parts.Names.empty() ? 0 : parts.Names.size() - 1;
  std::string key = FolderKey(parts.Drive, parts.Names, count);
  const DosFolderMatch* remembered = count > 0 && mayRecall ? RecallFolder(key) : nullptr;
  bool recalled = remembered != nullptr;
  DosFolderMatch matched;
  FolderLook look;
  if (!recalled) {
    if (int error = MatchFromKnownParent(parts, count, mayRecall, matched, look)) return error;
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
  Lookup lookup = MatchHostName(folder, parts.Names.back(), match, look);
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

void DosNoteMadeName(const std::string& hostPath) {
  size_t slash = hostPath.rfind('/');
  if (slash == std::string::npos) return;
  auto& kept = DosState().FolderListings;
  auto found = kept.find(slash == 0 ? "/" : hostPath.substr(0, slash));
  if (found != kept.end()) AddListedName(found->second, hostPath.substr(slash + 1));
}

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

int DosWrittenHostPath(const std::string& dosPath, DosHostPath& path) {
  DosPathParts parts;
  if (int error = SplitPath(dosPath, parts)) return error;
  path = DosHostPath{};
  path.Drive = parts.Drive;
  path.Host = DosHostJoin(parts.Drive, parts.Names);
  path.Names = std::move(parts.Names);
  return DosOk;
}

bool DosFileAsWritten(const std::string& dosPath, DosHostPath& path) {
  if (DosHasWildcard(dosPath) || DosWrittenHostPath(dosPath, path) != DosOk || path.Names.empty()) return false;
  if (stat(path.Host.c_str(), &path.LastInfo) != 0 || !S_ISREG(path.LastInfo.st_mode)) return false;
  path.LastExists = path.LastStated = true;
  return true;
}

int DosToHostPath(const std::string& dosPath, std::string& hostPath) {
  DosHostPath path;
  int error = DosResolvePath(dosPath, path);
  hostPath = error == DosOk ? path.Host : "";
  return error;
}

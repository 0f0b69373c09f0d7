// Drive letters over host folders (NORDA_DRIVE_C=/srv/bbs), the start-up
// drive and folder, DOS paths taken apart, and host paths in DOS form.
#include <unistd.h>

#include <climits>
#include <cstdlib>
#include <string_view>

#include "platform/dos/dos.h"
#include "platform/dos/dos_internal.h"

namespace {

// Translates paths both ways between DOS drives and host folders, almost wholly as text.
// DosLoadMachine fills the drive tables and the starting folder in DosMachineState from the
// environment; the other functions read that state through DosState. Towards the host,
// DosSplitPath yields a drive and a list of names that DosHostJoin appends to the drive's folder;
// the other way, DriveHolding finds the drive and the names below it. A drive whose folder string
// is empty is unmapped.
bool IsSeparator(char c) { return c == '\\' || c == '/'; }

std::vector<std::string> SplitHost(const std::string& path) {
  std::vector<std::string> names;
  std::string name;
  // The slash added at the end closes the last name, so nothing is left over after the loop.
  for (char c : path + "/") {
    if (c != '/') {
      name += c;
    } else if (!name.empty()) {
      names.push_back(name);
      name.clear();
    }
  }
  return names;
}

// "/srv//bbs/" -> "/srv/bbs"; a relative folder is taken from the host's
// current directory, as the shell that set it would.
std::string NormalHostFolder(const std::string& folder) {
  std::string absolute = folder;
  if (absolute.empty() || absolute[0] != '/') {
    char cwd[PATH_MAX];
    // When getcwd fails the folder stays relative and is then read from the root: "bbs" becomes
    // "/bbs".
    if (getcwd(cwd, sizeof cwd) != nullptr) absolute = std::string(cwd) + "/" + absolute;
  }
  std::vector<std::string> kept;
  for (const std::string& name : SplitHost(absolute)) {
    if (name == ".") continue;
    if (name == "..") {
      // Names are dropped as text before any link is resolved, and ".." at the root stays there.
      if (!kept.empty()) kept.pop_back();
      continue;
    }
    kept.push_back(name);
  }
  std::string result;
  for (const std::string& name : kept) result += "/" + name;
  // Only the root ends in a slash; NamesBelow relies on this for its boundary test.
  return result.empty() ? "/" : result;
}

// A folder that cannot be resolved keeps its given form, so a mapped drive still has both forms
// filled.
std::string RealFolder(const std::string& folder) {
  char real[PATH_MAX];
  if (realpath(folder.c_str(), real) == nullptr) return folder;
  return real;
}

// The names of hostPath below folder, or false when it does not lie in it.
bool NamesBelow(const std::string& folder, const std::string& hostPath,
                std::vector<std::string>& names) {
  // The root already ends in its slash, so the boundary test below would turn away "/srv".
  if (folder == "/") {
    names = SplitHost(hostPath);
    return true;
  }
  if (hostPath.compare(0, folder.size(), folder) != 0) return false;
  // Keeps "/srv/bbs2" from counting as inside "/srv/bbs".
  if (hostPath.size() > folder.size() && hostPath[folder.size()] != '/') return false;
  names = SplitHost(hostPath.substr(folder.size()));
  return true;
}

// The drive whose folder (as given or with links resolved) holds a host
// path, the deepest when several do; -1 when none.
int DriveHolding(const DosMachineState& state, const std::string& hostPath,
                 std::vector<std::string>& names) {
  int best = -1;
  size_t bestDepth = 0;
  for (int drive = 0; drive < DosDriveCount; ++drive) {
    if (state.DriveFolder[drive].empty()) continue;
    // A path from getcwd has its links resolved while the drive may be mapped through a link, so
    // either form may match.
    for (const std::string* folder : {&state.DriveFolder[drive], &state.DriveRealFolder[drive]}) {
      std::vector<std::string> below;
      if (!NamesBelow(*folder, hostPath, below)) continue;
      size_t depth = SplitHost(*folder).size() + 1;
      // With C=/srv and D=/srv/bbs, "/srv/bbs/x" scores 2 and then 3, so D wins with the name x.
      // Equal depth keeps the lower letter.
      if (best < 0 || depth > bestDepth) {
        best = drive;
        bestDepth = depth;
        names = below;
      }
    }
  }
  return best;
}

// The test for a trailing slash keeps a drive mapped to "/" from giving "//srv".
void AppendHostName(std::string& path, const std::string& name) {
  if (path.empty() || path.back() != '/') path += '/';
  path += name;
}

}  // namespace

std::string DosUpper(const std::string& text) {
  std::string upper = text;
  DosMakeUpper(upper);
  return upper;
}

// Changes ASCII letters only, whatever the locale; bytes above 127 stay as they are.
void DosMakeUpper(std::string& text) {
  for (char& c : text) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
}

void DosLoadMachine(DosMachineState& state) {
  state.Loaded = true;
  int first = -1;
  for (int drive = 0; drive < DosDriveCount; ++drive) {
    std::string variable = std::string("NORDA_DRIVE_") + static_cast<char>('A' + drive);
    const char* folder = getenv(variable.c_str());
    if (folder == nullptr || *folder == '\0') continue;
    state.DriveFolder[drive] = NormalHostFolder(folder);
    state.DriveRealFolder[drive] = RealFolder(state.DriveFolder[drive]);
    if (first < 0) first = drive;
  }
  // With no drive mapped this is C (2), whose empty folder makes DosDriveNumber(0) give -1.
  state.CurrentDrive = first < 0 ? 2 : first;
  char cwd[PATH_MAX];
  if (getcwd(cwd, sizeof cwd) == nullptr) return;
  std::vector<std::string> names;
  // The drive holding the host's current directory overrides the first mapped one; outside all
  // drives, the first stays current at its root.
  int holder = DriveHolding(state, cwd, names);
  if (holder < 0) return;
  state.CurrentDrive = holder;
  state.CurrentFolder[holder] = names;
}

// Zero stands for the current drive; a character that is neither zero nor a letter, or an unmapped
// letter, gives -1.
int DosDriveNumber(char drive) {
  const DosMachineState& state = DosState();
  int number = -1;
  if (drive == 0) number = state.CurrentDrive;
  if (drive >= 'A' && drive <= 'Z') number = drive - 'A';
  if (drive >= 'a' && drive <= 'z') number = drive - 'a';
  if (number < 0 || state.DriveFolder[number].empty()) return -1;
  return number;
}

// The drive is used as an index unchecked, so it must be a valid number. Names are joined as
// spelled, with no search for another case.
std::string DosHostJoin(int drive, const std::vector<std::string>& names) {
  std::string path = DosState().DriveFolder[drive];
  for (const std::string& name : names) AppendHostName(path, name);
  return path;
}

std::string DosHostChild(const std::string& folder, const std::string& name) {
  std::string path;
  path.reserve(folder.size() + 1 + name.size());
  path = folder;
  AppendHostName(path, name);
  return path;
}

// With D's current folder \GT, "D:X\..\Y" gives drive 3 and the names GT, Y. Nothing is looked up
// on the host.
int DosSplitPath(const std::string& dosPath, DosPathParts& parts) {
  const DosMachineState& state = DosState();
  std::string_view rest = dosPath;
  parts.Drive = state.CurrentDrive;
  if (rest.size() >= 2 && rest[1] == ':') {
    int drive = DosDriveNumber(rest[0]);
    // A zero byte before the colon would otherwise pass as the current drive.
    if (drive < 0 || rest[0] == 0) return DosInvalidDrive;
    parts.Drive = drive;
    rest.remove_prefix(2);
  } else if (DosDriveNumber(0) < 0) {
    return DosInvalidDrive;
  }
  parts.Names.clear();
  parts.Names.reserve(8);  // deeper paths are rare: one allocation for nearly all
  // Without a leading separator the path starts from the folder of the drive it names, which need
  // not be the current drive.
  if (rest.empty() || !IsSeparator(rest[0])) parts.Names = state.CurrentFolder[parts.Drive];
  // Each name runs to the next separator or to the end.
  for (size_t start = 0; start <= rest.size();) {
    size_t end = start;
    while (end < rest.size() && !IsSeparator(rest[end])) ++end;
    std::string_view name = rest.substr(start, end - start);
    if (name == "..") {
      // At the root ".." stays at the root, as in DOS.
      if (!parts.Names.empty()) parts.Names.pop_back();
    } else if (!name.empty() && name != ".") {
      parts.Names.emplace_back(name);
    }
    // After the last name this passes rest.size() and ends the loop; a trailing separator only
    // yields one more empty name, which is skipped.
    start = end + 1;
  }
  return DosOk;
}

std::string DosFullName(int drive, const std::vector<std::string>& names) {
  size_t length = 3;
  for (const std::string& name : names) length += name.size() + 1;
  std::string full;
  full.reserve(length);
  full = {static_cast<char>('A' + drive), ':'};
  for (const std::string& name : names) {
    full += '\\';
    full += name;
  }
  // Only the root ends in a backslash: "C:\" but "C:\WORK".
  if (names.empty()) full += '\\';
  DosMakeUpper(full);
  return full;
}

std::string DosFullPath(const std::string& dosPath) {
  DosPathParts parts;
  // A path on an unmapped drive comes back in upper case instead of as an error.
  if (DosSplitPath(dosPath, parts) != DosOk) return DosUpper(dosPath);
  return DosFullName(parts.Drive, parts.Names);
}

std::string HostToDosPath(const std::string& hostPath) {
  if (hostPath.empty() || hostPath[0] != '/') return DosUpper(hostPath);
  std::vector<std::string> names;
  // Dots are removed first, but links inside the path are not resolved, so a path matches only by
  // its text.
  int drive = DriveHolding(DosState(), NormalHostFolder(hostPath), names);
  if (drive < 0) return "";
  std::string dosPath = std::string(1, static_cast<char>('A' + drive)) + ":";
  for (const std::string& name : names) dosPath += "\\" + name;
  if (names.empty()) dosPath += "\\";
  return DosUpper(dosPath);
}

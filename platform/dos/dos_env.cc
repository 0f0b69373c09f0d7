// The environment as the door reads it (folder variables in DOS form) and
// the DOS path search over a ";" list of folders.
#include <sys/stat.h>

#include <cstdlib>

#include "platform/dos/dos.h"
#include "platform/dos/dos_internal.h"
#include "platform/video/video.h"

namespace {

// A folder entry of the environment in DOS form: host absolute paths go
// through the drive map ("" when no drive holds them), DOS forms stay.
std::string DosFormOf(const std::string& entry) {
  if (!entry.empty() && entry[0] == '/') return HostToDosPath(entry);
  return entry;
}

// The variables that map drives, for a message about a folder on none.
std::string DriveMapText() {
  std::string map;
  for (int drive = 0; drive < DosDriveCount; ++drive) {
    const std::string& folder = DosState().DriveFolder[drive];
    if (folder.empty()) continue;
    map += std::string(map.empty() ? "" : ", ") + "NORDA_DRIVE_" + static_cast<char>('A' + drive) + "=" + folder;
  }
  return map.empty() ? "no NORDA_DRIVE_A .. NORDA_DRIVE_Z is set" : "drives are mapped by " + map;
}

// A host folder of the environment that no drive holds reads as empty; the
// sysop learns why on standard error, before the door goes on without it.
// The local screen may already be on the same terminal: the note keeps a line
// of its own.
void SayNotOnADrive(const std::string& variable, const std::string& value) {
  VideoWriteNote("norda: " + variable + "=" + value + " lies on no mapped drive (" + DriveMapText() +
                 "); the door takes it as empty\n");
}

// A DOS path list is ";" separated ("C:\BIN;D:\GT" holds colons); a value
// that starts with "/" is a host list and may also use ":". Host folders that
// no drive holds are left out (a host PATH keeps the host's own folders for
// the outside programs); only when that leaves nothing is it said.
std::string DosPathList(const std::string& value) {
  std::string separators = !value.empty() && value[0] == '/' ? ";:" : ";";
  std::string result;
  bool unplaced = false;
  std::string entry;
  for (char c : value + ";") {
    if (separators.find(c) == std::string::npos) {
      entry += c;
      continue;
    }
    std::string dosEntry = DosFormOf(entry);
    if (!dosEntry.empty()) result += (result.empty() ? "" : ";") + dosEntry;
    unplaced |= dosEntry.empty() && !entry.empty();
    entry.clear();
  }
  if (result.empty() && unplaced) SayNotOnADrive("PATH", value);
  return result;
}

std::string DosFolderVariable(const std::string& name, const std::string& value) {
  std::string dosForm = DosFormOf(value);
  if (dosForm.empty() && !value.empty()) SayNotOnADrive(name, value);
  return dosForm;
}

bool IsHostFile(const std::string& dosPath) {
  DosHostPath path;
  return DosResolvePath(dosPath, path) == DosOk && path.LastStated && S_ISREG(path.LastInfo.st_mode);
}

}  // namespace

std::string DosGetEnv(const std::string& name) {
  const char* raw = getenv(name.c_str());
  std::string value = raw == nullptr ? "" : raw;
  if (name == "PATH") return DosPathList(value);
  if (name == "GTPATH" || name == "COMSPEC") return DosFolderVariable(name, value);
  return value;
}

std::string DosFileSearch(const std::string& name, const std::string& folderList) {
  if (name.empty()) return "";
  if (IsHostFile(name)) return DosFullPath(name);
  std::string folder;
  for (char c : folderList + ";") {
    if (c != ';') {
      folder += c;
      continue;
    }
    if (!folder.empty()) {
      char last = folder.back();
      std::string candidate = folder + (last == '\\' || last == '/' || last == ':' ? "" : "\\") + name;
      if (IsHostFile(candidate)) return DosFullPath(candidate);
    }
    folder.clear();
  }
  return "";
}

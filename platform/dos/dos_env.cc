// The environment as the door reads it (folder variables in DOS form) and
// the DOS path search over a ";" list of folders.
#include <sys/stat.h>

#include <cstdlib>

#include "platform/dos/dos.h"
#include "platform/dos/dos_internal.h"

namespace {

// A folder entry of the environment in DOS form: host absolute paths go
// through the drive map ("" when no drive holds them), DOS forms stay.
std::string DosFormOf(const std::string& entry) {
  if (!entry.empty() && entry[0] == '/') return HostToDosPath(entry);
  return entry;
}

// A DOS path list is ";" separated ("C:\BIN;D:\GT" holds colons); a value
// that starts with "/" is a host list and may also use ":".
std::string DosPathList(const std::string& value) {
  std::string separators = !value.empty() && value[0] == '/' ? ";:" : ";";
  std::string result;
  std::string entry;
  for (char c : value + ";") {
    if (separators.find(c) == std::string::npos) {
      entry += c;
      continue;
    }
    std::string dosEntry = DosFormOf(entry);
    if (!dosEntry.empty()) result += (result.empty() ? "" : ";") + dosEntry;
    entry.clear();
  }
  return result;
}

bool IsHostFile(const std::string& dosPath) {
  DosHostPath path;
  if (DosResolvePath(dosPath, path) != DosOk || !path.LastExists) return false;
  struct stat info;
  return stat(path.Host.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

}  // namespace

std::string DosGetEnv(const std::string& name) {
  const char* raw = getenv(name.c_str());
  std::string value = raw == nullptr ? "" : raw;
  if (name == "PATH") return DosPathList(value);
  if (name == "GTPATH" || name == "COMSPEC") return DosFormOf(value);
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

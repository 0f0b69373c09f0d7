// Host paths and names for the stand-ins.
#include "dosbin/host_paths.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include "common/text.h"
#include "platform/dos/dos.h"

namespace {

bool SameCaseless(const std::string& a, const std::string& b) {
  return a.size() == b.size() && UpperCase(a) == UpperCase(b);
}

// Characters DOS allows in a name besides letters, digits and bytes above 127.
bool IsDosNameChar(unsigned char c) {
  // Bytes from 128 up are accepted before isalnum is asked, so its answer for them, which depends
  // on the locale, does not matter.
  if (c >= 128 || std::isalnum(c)) return true;
  static const std::string extra = "!#$%&'()-@^_`{}~";
  return extra.find(static_cast<char>(c)) != std::string::npos;
}

}  // namespace

std::string CurrentFolder() {
  // Given a null buffer and size 0, getcwd allocates the string itself, so it has to be freed
  // here; free accepts the null of a failed call.
  char* here = getcwd(nullptr, 0);
  std::string folder = here != nullptr ? here : ".";
  free(here);
  return folder;
}

std::string AbsoluteHostPath(const std::string& dosPath) {
  std::string host;
  if (DosToHostPath(dosPath, host) != DosOk) return "";
  return !host.empty() && host[0] == '/' ? host : CurrentFolder() + "/" + host;
}

bool IsDosName(const std::string& name) {
  // The split is at the first dot, so a further dot lands in the extension. "A.B.C" gives base "A"
  // and extension "B.C", which is short enough and is refused only by the dot check below. Names
  // starting with a dot have an empty base and fail too.
  size_t dot = name.find('.');
  std::string base = name.substr(0, dot);
  std::string extension = dot == std::string::npos ? "" : name.substr(dot + 1);
  if (base.empty() || base.size() > 8 || extension.size() > 3) return false;
  if (extension.find('.') != std::string::npos) return false;
  if (dot != std::string::npos && extension.empty()) return false;
  for (char c : base + extension) {
    if (!IsDosNameChar(static_cast<unsigned char>(c))) return false;
  }
  return true;
}

std::vector<std::string> DosVisibleFiles(const std::string& folder) {
  std::vector<std::string> names;
  DIR* dir = opendir(folder.c_str());
  if (dir == nullptr) return names;
  while (dirent* entry = readdir(dir)) {
    std::string name = entry->d_name;
    if (!IsDosName(name)) continue;
    struct stat info{};
    // lstat reports a link as a link, so one that points to a regular file is left out.
    if (lstat((folder + "/" + name).c_str(), &info) == 0 && S_ISREG(info.st_mode)) {
      names.push_back(name);
    }
  }
  closedir(dir);
  std::sort(names.begin(), names.end());
  return names;
}

std::string HostFolderOf(const std::string& path) {
  size_t cut = path.rfind('/');
  if (cut == std::string::npos) return ".";
  // For "/file" the part before the slash is empty, but the folder is the root.
  if (cut == 0) return "/";
  return path.substr(0, cut);
}

std::string HostNameOf(const std::string& path) {
  size_t cut = path.rfind('/');
  return cut == std::string::npos ? path : path.substr(cut + 1);
}

std::string FlatName(const std::string& name) {
  // The last separator of any kind decides: "C:SUB\A.TXT" gives "A.TXT", and "SUB/" gives "".
  size_t cut = name.find_last_of("/\\:");
  std::string flat = cut == std::string::npos ? name : name.substr(cut + 1);
  if (flat.empty() || flat == "." || flat == "..") return "";
  return flat;
}

std::string MatchCaseless(const std::string& folder, const std::string& name) {
  DIR* dir = opendir(folder.c_str());
  if (dir == nullptr) return name;
  std::string match = name;
  while (dirent* entry = readdir(dir)) {
    // An exact match ends the search at once. Otherwise the last caseless match read stays, so
    // with both "Readme" and "README" present, asking for "readme" depends on the folder's order.
    if (entry->d_name == name) {
      match = name;
      break;
    }
    if (SameCaseless(entry->d_name, name)) match = entry->d_name;
  }
  closedir(dir);
  return match;
}

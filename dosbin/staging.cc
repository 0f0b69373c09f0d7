// Staging folders and the flat, regular-files-only move out of them.
#include "dosbin/staging.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <dirent.h>
#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>

namespace {

std::string Upper(std::string text) {
  for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return text;
}

bool SameCaseless(const std::string& a, const std::string& b) {
  return a.size() == b.size() && Upper(a) == Upper(b);
}

// Characters DOS allows in a name besides letters, digits and bytes above 127.
bool IsDosNameChar(unsigned char c) {
  if (c >= 128 || std::isalnum(c)) return true;
  static const std::string extra = "!#$%&'()-@^_`{}~";
  return extra.find(static_cast<char>(c)) != std::string::npos;
}

}  // namespace

void ForEachEntryBelow(const std::string& folder,
                       const std::function<void(const std::string& path, const struct stat& info)>& visit) {
  DIR* dir = opendir(folder.c_str());
  if (dir == nullptr) return;
  while (dirent* entry = readdir(dir)) {
    std::string name = entry->d_name;
    if (name == "." || name == "..") continue;
    std::string path = folder + "/" + name;
    struct stat info{};
    if (lstat(path.c_str(), &info) != 0) continue;
    visit(path, info);
    if (S_ISDIR(info.st_mode)) ForEachEntryBelow(path, visit);
  }
  closedir(dir);
}

std::string MakeStagingFolder(const std::string& parent) {
  std::string pattern = parent + "/.norda-XXXXXX";
  std::vector<char> buffer(pattern.begin(), pattern.end());
  buffer.push_back('\0');
  if (mkdtemp(buffer.data()) == nullptr) return "";
  return buffer.data();
}

void RemoveTree(const std::string& folder) {
  std::error_code ignored;
  std::filesystem::remove_all(folder, ignored);
}

std::string FlatName(const std::string& name) {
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
    if (entry->d_name == name) {
      match = name;
      break;
    }
    if (SameCaseless(entry->d_name, name)) match = entry->d_name;
  }
  closedir(dir);
  return match;
}

int MoveOutRegularFiles(const std::string& staging, const std::string& target, bool upperCase) {
  std::vector<std::string> files;
  ForEachEntryBelow(staging, [&](const std::string& path, const struct stat& info) {
    if (S_ISREG(info.st_mode) && info.st_nlink == 1) files.push_back(path);
  });
  std::sort(files.begin(), files.end());
  int moved = 0;
  const mode_t mask = umask(0);
  umask(mask);
  for (const std::string& path : files) {
    std::string name = FlatName(HostNameOf(path));
    if (name.empty()) continue;
    if (upperCase) name = Upper(name);
    std::string destination = target + "/" + MatchCaseless(target, name);
    struct stat existing{};
    if (lstat(destination.c_str(), &existing) == 0 && S_ISDIR(existing.st_mode)) return -1;
    chmod(path.c_str(), 0666 & ~mask);
    if (rename(path.c_str(), destination.c_str()) != 0) return -1;
    ++moved;
  }
  return moved;
}

bool IsDosName(const std::string& name) {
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
  if (cut == 0) return "/";
  return path.substr(0, cut);
}

std::string HostNameOf(const std::string& path) {
  size_t cut = path.rfind('/');
  return cut == std::string::npos ? path : path.substr(cut + 1);
}

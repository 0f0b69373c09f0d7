// Directory search (find first / find next) with DOS wildcards. A pattern is
// matched as DOS does it, over the blank-padded 8-character name and
// 3-character extension: "*" fills the rest of its part with "?", and "?"
// also matches the padding, so "*." finds names without an extension.
// Host names that are not valid 8.3 DOS names are not seen.
#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "platform/dos/dos.h"
#include "platform/dos/dos_internal.h"

namespace {

constexpr size_t NameChars = 8;
constexpr size_t ExtensionChars = 3;
constexpr size_t PaddedChars = NameChars + ExtensionChars;

bool IsNameChar(char c) {
  if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9')) return true;
  return c != '\0' && std::strchr("!#$%&'()-@^_`{}~", c) != nullptr;
}

// One part of the padded form: characters up to the end or a ".", "*"
// filling the rest with "?".
void PadPart(const std::string& text, size_t& pos, size_t width, std::string& padded) {
  size_t start = padded.size();
  while (pos < text.size() && text[pos] != '.') {
    char c = text[pos++];
    if (c == '*') {
      padded.append(start + width - padded.size(), '?');
      break;
    }
    if (padded.size() < start + width) padded += c;
  }
  while (pos < text.size() && text[pos] != '.') ++pos;
  padded.append(start + width - padded.size(), ' ');
}

// "GT.CNF" -> "GT      CNF", "*.NDX" -> "????????NDX", upper-cased.
std::string PaddedName(const std::string& text) {
  std::string upper = DosUpper(text);
  std::string padded;
  size_t pos = 0;
  PadPart(upper, pos, NameChars, padded);
  if (pos < upper.size()) ++pos;  // the "."
  PadPart(upper, pos, ExtensionChars, padded);
  return padded;
}

// Takes the next matching host entry of the search into its result fields.
int NextMatch(DosSearch& search) {
  while (!search.Pending.empty()) {
    std::string name = search.Pending.back();
    search.Pending.pop_back();
    if (!DosNameMatches(search.Pattern, name)) continue;
    struct stat info;
    if (stat((search.HostFolder + "/" + name).c_str(), &info) != 0) continue;
    uint8_t attributes;
    if (S_ISDIR(info.st_mode)) {
      if ((search.WantedAttributes & DosAttrDirectory) == 0) continue;
      attributes = DosAttrDirectory;
    } else if (S_ISREG(info.st_mode)) {
      attributes = DosAttrArchive;
    } else {
      continue;
    }
    if ((info.st_mode & S_IWUSR) == 0) attributes |= DosAttrReadOnly;
    search.Name = DosUpper(name);
    search.Size = info.st_size > 0xFFFFFFFF ? 0xFFFFFFFF : static_cast<uint32_t>(info.st_size);
    search.Time = DosPackHostTime(info.st_mtime);
    search.Attributes = attributes;
    return DosOk;
  }
  return DosNoMoreFiles;
}

}  // namespace

bool DosIsValidName(const std::string& name) {
  size_t dot = name.find('.');
  std::string base = name.substr(0, dot);
  std::string extension = dot == std::string::npos ? "" : name.substr(dot + 1);
  if (base.empty() || base.size() > NameChars || extension.size() > ExtensionChars) return false;
  if (dot != std::string::npos && extension.empty()) return false;
  for (char c : base + extension) {
    if (!IsNameChar(c)) return false;
  }
  return true;
}

bool DosNameMatches(const std::string& pattern, const std::string& name) {
  if (!DosIsValidName(name)) return false;
  std::string wanted = PaddedName(pattern);
  std::string padded = PaddedName(name);
  for (size_t i = 0; i < PaddedChars; ++i) {
    if (wanted[i] != '?' && wanted[i] != padded[i]) return false;
  }
  return true;
}

int DosFindFirst(const std::string& pattern, uint8_t attributes, DosSearch& search) {
  search.Pending.clear();
  if (int error = DosBeginOperation()) return error;
  size_t cut = pattern.find_last_of("\\/:");
  std::string folder = cut == std::string::npos ? "." : pattern.substr(0, cut + 1);
  std::string names = cut == std::string::npos ? pattern : pattern.substr(cut + 1);
  DosHostPath host;
  if (int error = DosResolvePath(folder, host)) return error;
  if (!host.LastStated || !S_ISDIR(host.LastInfo.st_mode)) {
    return DosPathNotFound;
  }
  search.HostFolder = host.Host;
  search.Pattern = DosUpper(names);
  search.WantedAttributes = attributes;
  // A search for the volume label alone finds nothing: drives have none.
  if (names.empty() || attributes == DosAttrVolume) return DosNoMoreFiles;
  DIR* dir = opendir(host.Host.c_str());
  if (dir == nullptr) return DosErrorFromErrno(errno, DosHostAction::Folder);
  while (dirent* entry = readdir(dir)) search.Pending.push_back(entry->d_name);
  closedir(dir);
  // Taken from the back, so the names come in ascending order.
  std::sort(search.Pending.rbegin(), search.Pending.rend());
  return NextMatch(search);
}

int DosFindNext(DosSearch& search) {
  if (int error = DosBeginOperation()) return error;
  return NextMatch(search);
}

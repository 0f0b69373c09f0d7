// File helpers of the host stand-in.
#include "tools/gthost/host_files.h"

#include <dirent.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <stdexcept>

#include "tools/gthost/name_hash.h"

namespace gthost {

namespace {

// Always throws, so callers can end a failed path with it and need no return after it.
[[noreturn]] void Fail(const std::string& what, const std::string& path) {
  throw std::runtime_error(what + " " + path + ": " + std::strerror(errno));
}

void WriteMode(const std::string& path, const Bytes& bytes, const char* mode) {
  std::FILE* f = std::fopen(path.c_str(), mode);
  if (!f) Fail("cannot write", path);
  // Empty input skips the write, but fopen has already created the file, or cut it to zero length
  // in "wb" mode.
  if (!bytes.empty() && std::fwrite(bytes.data(), 1, bytes.size(), f) != bytes.size()) {
    std::fclose(f);
    Fail("cannot write", path);
  }
  // Buffered bytes may reach the disk only at the close, so a full disk can first show up here.
  if (std::fclose(f) != 0) Fail("cannot write", path);
}

// Leading, trailing and doubled separators yield no empty parts: "\GT\\LINES" gives "GT" and
// "LINES".
std::vector<std::string> SplitDosPath(const std::string& path) {
  std::vector<std::string> parts;
  std::string cur;
  for (char c : path) {
    if (c == '\\' || c == '/') {
      if (!cur.empty()) parts.push_back(cur);
      cur.clear();
    } else {
      cur += c;
    }
  }
  if (!cur.empty()) parts.push_back(cur);
  return parts;
}

// The name in `folder` that equals `name` without regard to case, else `name`.
std::string MatchInFolder(const std::string& folder, const std::string& name) {
  DIR* d = opendir(folder.c_str());
  // A folder that cannot be opened leaves the name as given, which lets HostPath build paths that
  // do not exist yet.
  if (!d) return name;
  std::string found = name;
  const std::string want = UpperAscii(name);
  while (dirent* e = readdir(d)) {
    if (UpperAscii(e->d_name) == want) {
      found = e->d_name;
      break;
    }
  }
  closedir(d);
  return found;
}

}  // namespace

void MakeFolders(const std::string& hostPath) {
  std::string cur;
  for (std::size_t i = 0; i <= hostPath.size(); ++i) {
    // The loop runs one step past the end so that the last folder is made too. For "/a/b" it skips
    // the empty prefix, then makes "/a" and "/a/b". Folders that already exist are accepted.
    if (i == hostPath.size() || hostPath[i] == '/') {
      if (!cur.empty() && mkdir(cur.c_str(), 0777) != 0 && errno != EEXIST) Fail("cannot create", cur);
    }
    if (i < hostPath.size()) cur += hostPath[i];
  }
}

void WriteBytes(const std::string& hostPath, const Bytes& bytes) { WriteMode(hostPath, bytes, "wb"); }
void AppendBytes(const std::string& hostPath, const Bytes& bytes) { WriteMode(hostPath, bytes, "ab"); }

std::optional<Bytes> ReadBytes(const std::string& hostPath) {
  std::FILE* f = std::fopen(hostPath.c_str(), "rb");
  // nullopt means the file could not be opened; an empty file gives empty Bytes. ReadLines turns
  // both into an empty list.
  if (!f) return std::nullopt;
  Bytes out;
  std::uint8_t buf[65536];
  std::size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) out.insert(out.end(), buf, buf + n);
  std::fclose(f);
  return out;
}

bool FileExists(const std::string& hostPath) {
  struct stat st;
  // True for folders as well as for plain files.
  return stat(hostPath.c_str(), &st) == 0;
}

Bytes LinesToBytes(const std::vector<std::string>& lines) {
  Bytes out;
  for (const std::string& line : lines) {
    out.insert(out.end(), line.begin(), line.end());
    out.push_back('\r');
    out.push_back('\n');
  }
  return out;
}

void WriteLines(const std::string& hostPath, const std::vector<std::string>& lines) {
  WriteBytes(hostPath, LinesToBytes(lines));
}

std::vector<std::string> ReadLines(const std::string& hostPath) {
  std::optional<Bytes> bytes = ReadBytes(hostPath);
  return bytes ? SplitLines(*bytes) : std::vector<std::string>{};
}

std::vector<std::string> SplitLines(const Bytes& bytes) {
  std::vector<std::string> lines;
  std::string cur;
  for (std::uint8_t c : bytes) {
    if (c == '\n') {
      // Drops one CR before the LF, so both CRLF and bare LF endings are accepted.
      if (!cur.empty() && cur.back() == '\r') cur.pop_back();
      lines.push_back(cur);
      cur.clear();
    } else {
      cur += static_cast<char>(c);
    }
  }
  // Keeps a last line that has no LF. Text that ends in LF adds no extra empty line.
  if (!cur.empty()) lines.push_back(cur);
  return lines;
}

bool WriteAll(int fd, const char* data, std::size_t n) {
  while (n > 0) {
    // write may take fewer bytes than asked, so the loop moves on by the count returned and sends
    // the rest. A call interrupted by a signal is simply tried again.
    const ssize_t w = write(fd, data, n);
    if (w < 0 && errno == EINTR) continue;
    if (w <= 0) return false;
    data += w;
    n -= static_cast<std::size_t>(w);
  }
  return true;
}

void SetStamp(const std::string& hostPath, const FileStamp& s) {
  std::tm tm{};
  // struct tm counts years from 1900 and months from 0, so March 1995 is stored as 95 and 2.
  tm.tm_year = s.year - 1900;
  tm.tm_mon = s.month - 1;
  tm.tm_mday = s.day;
  tm.tm_hour = s.hour;
  tm.tm_min = s.minute;
  // -1 lets mktime work out whether daylight saving applies; the stamp is read as local time.
  tm.tm_isdst = -1;
  const std::time_t t = std::mktime(&tm);
  // Access and modification time both get the stamp, in whole seconds.
  struct timeval tv[2] = {{t, 0}, {t, 0}};
  if (utimes(hostPath.c_str(), tv) != 0) Fail("cannot stamp", hostPath);
}

std::string JoinPath(const std::string& a, const std::string& b) {
  if (a.empty()) return b;
  return a.back() == '/' ? a + b : a + "/" + b;
}

std::string AbsolutePath(const std::string& path) {
  if (!path.empty() && path[0] == '/') return path;
  char buf[4096];
  if (!getcwd(buf, sizeof buf)) Fail("cannot read current folder for", path);
  return JoinPath(buf, path);
}

std::string HostPath(const std::string& root, const std::string& dosPath) {
  // A leading "/" marks a path already in host form, which is returned without the root.
  if (!dosPath.empty() && dosPath[0] == '/') return dosPath;
  std::string rest = dosPath;
  if (rest.size() >= 2 && rest[1] == ':') rest = rest.substr(2);
  std::string cur = root;
  // Each part is matched inside the folder resolved so far, so the parts must be taken in order.
  // With root "/r" holding "gt/Gt.cnf", "C:\GT\GT.CNF" becomes "/r/gt/Gt.cnf". Parts below a
  // missing folder keep the case they were given in.
  for (const std::string& part : SplitDosPath(rest)) cur = JoinPath(cur, MatchInFolder(cur, part));
  return cur;
}

}  // namespace gthost

// COPY of one file between DOS paths.
#include "dosbin/dos_copy.h"

#include <fcntl.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>

#include "dosbin/host_paths.h"
#include "dosbin/standin_log.h"
#include "platform/dos/dos.h"

namespace {

bool CopyBytes(int from, int to) {
  char buffer[65536];
  for (;;) {
    ssize_t got = read(from, buffer, sizeof buffer);
    if (got == 0) return true;
    if (got < 0) return false;
    for (ssize_t done = 0; done < got;) {
      ssize_t put = write(to, buffer + done, static_cast<size_t>(got - done));
      if (put <= 0) return false;
      done += put;
    }
  }
}

// The copy goes to a temporary name beside the target (not a DOS name, so
// the door never sees it) and replaces the target only once it is whole: a
// full disk or a failed write leaves the earlier file as it was.
bool CopyWhole(const std::string& from, const std::string& to) {
  // A file-size limit makes a write fail rather than end the copy half-way.
  signal(SIGXFSZ, SIG_IGN);
  struct stat target{};
  if (stat(to.c_str(), &target) == 0 && !(target.st_mode & S_IWUSR)) return false;  // read-only
  std::string temporary = HostFolderOf(to) + "/.norda-XXXXXX";
  int out = mkostemp(temporary.data(), O_CLOEXEC);
  if (out < 0) return false;
  mode_t mask = umask(0);
  umask(mask);
  int in = open(from.c_str(), O_RDONLY | O_CLOEXEC);
  bool good = in >= 0 && fchmod(out, 0666 & ~mask) == 0 && CopyBytes(in, out);
  if (in >= 0) close(in);
  if (close(out) != 0) good = false;
  if (good) good = rename(temporary.c_str(), to.c_str()) == 0;
  if (!good) unlink(temporary.c_str());
  return good;
}

}  // namespace

int DosCopy(const std::string& source, const std::string& destination) {
  std::string from;
  struct stat sourceInfo{};
  if (DosToHostPath(source, from) != DosOk || stat(from.c_str(), &sourceInfo) != 0 ||
      !S_ISREG(sourceInfo.st_mode)) {
    Say("File not found - " + source);
    Say("        0 file(s) copied");
    return 1;
  }
  std::string to;
  if (DosToHostPath(destination.empty() ? "." : destination, to) != DosOk) {
    Say("Invalid path - " + destination);
    Say("        0 file(s) copied");
    return 1;
  }
  struct stat targetInfo{};
  if (stat(to.c_str(), &targetInfo) == 0 && S_ISDIR(targetInfo.st_mode)) {
    to += "/" + MatchCaseless(to, HostNameOf(from));
  }
  if (stat(to.c_str(), &targetInfo) == 0 && targetInfo.st_dev == sourceInfo.st_dev &&
      targetInfo.st_ino == sourceInfo.st_ino) {
    Say("File cannot be copied onto itself");
    Say("        0 file(s) copied");
    return 1;
  }
  if (!CopyWhole(from, to)) {
    Say("Unable to create destination - " + destination);
    Say("        0 file(s) copied");
    return 1;
  }
  Say("        1 file(s) copied");
  return 0;
}

// COPY of one file between DOS paths.
#include "dosbin/dos_copy.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "dosbin/staging.h"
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
  int in = open(from.c_str(), O_RDONLY | O_CLOEXEC);
  int out = open(to.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  bool good = in >= 0 && out >= 0 && CopyBytes(in, out);
  if (in >= 0) close(in);
  if (out >= 0 && close(out) != 0) good = false;
  if (!good) {
    Say("Unable to create destination - " + destination);
    Say("        0 file(s) copied");
    return 1;
  }
  Say("        1 file(s) copied");
  return 0;
}

// Recording the stand-ins' command lines and their messages.
#include "dosbin/standin_log.h"

#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <unistd.h>

void LogCommandLine(const std::string& program, int argc, char** argv) {
  const char* logName = getenv("NORDA_DOSBIN_LOG");
  if (logName == nullptr || *logName == '\0') return;
  std::string line = program;
  for (int i = 1; i < argc; ++i) line += std::string(" ") + argv[i];
  line += "\n";
  int fd = open(logName, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
  if (fd < 0) return;
  // One write, so that lines of programs run at once do not mix.
  ssize_t written = write(fd, line.data(), line.size());
  (void)written;
  close(fd);
}

void Say(const std::string& text) {
  std::string line = text + "\n";
  ssize_t written = write(2, line.data(), line.size());
  (void)written;
}

// Running a child program named by its DOS path: the host program starts in
// the current DOS folder with the tail split at blanks into its arguments
// and the door's environment, and shares the terminal. The door waits for it
// and gets the DOS status word back.
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

#include "platform/dos/dos.h"
#include "platform/dos/dos_internal.h"

extern char** environ;

namespace {

constexpr uint16_t EndedByBreak = 0x0100;  // high byte 1: ended like Ctrl-C

std::vector<std::string> SplitTail(const std::string& tail) {
  std::vector<std::string> words;
  std::string word;
  for (char c : tail + " ") {
    if (c != ' ' && c != '\t' && c != '\r') {
      word += c;
    } else if (!word.empty()) {
      words.push_back(word);
      word.clear();
    }
  }
  return words;
}

// In the child: never returns. An exec failure goes back to the door as its
// errno through the report pipe.
[[noreturn]] void StartChild(const std::string& program, const std::string& folder,
                             std::vector<char*>& argv, int report) {
  if (!folder.empty() && chdir(folder.c_str()) != 0) {
    // The child still runs, in whatever directory the door has.
  }
  execve(program.c_str(), argv.data(), environ);
  int error = errno;
  ssize_t ignored = write(report, &error, sizeof error);
  (void)ignored;
  _exit(127);
}

uint16_t StatusWord(int status) {
  if (WIFEXITED(status)) return static_cast<uint16_t>(WEXITSTATUS(status) & 0xFF);
  return EndedByBreak;
}

}  // namespace

int DosExec(const std::string& programPath, const std::string& tail, uint16_t& statusWord) {
  statusWord = 0;
  DosHostPath program;
  if (int error = DosResolvePath(programPath, program)) return DosSetResult(error);
  struct stat info;
  if (program.Names.empty() || !program.LastExists || stat(program.Host.c_str(), &info) != 0 ||
      !S_ISREG(info.st_mode)) {
    return DosSetResult(DosFileNotFound);
  }
  std::vector<std::string> words = SplitTail(tail);
  std::vector<char*> argv;
  argv.push_back(program.Host.data());
  for (std::string& word : words) argv.push_back(word.data());
  argv.push_back(nullptr);
  std::string folder = DosCurrentHostFolder();

  int report[2];
  if (pipe2(report, O_CLOEXEC) != 0) return DosSetResult(DosNotEnoughMemory);
  fflush(nullptr);
  pid_t child = fork();
  if (child < 0) {
    close(report[0]);
    close(report[1]);
    return DosSetResult(DosNotEnoughMemory);
  }
  if (child == 0) StartChild(program.Host, folder, argv, report[1]);
  close(report[1]);
  int execError = 0;
  ssize_t got;
  do {
    got = read(report[0], &execError, sizeof execError);
  } while (got < 0 && errno == EINTR);
  close(report[0]);
  int status = 0;
  while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
  }
  if (got == sizeof execError) {
    int error = DosErrorFromErrno(execError, DosHostAction::File);
    return DosSetResult(error == DosGeneralFailure ? DosNotEnoughMemory : error);
  }
  statusWord = StatusWord(status);
  return DosSetResult(DosOk);
}

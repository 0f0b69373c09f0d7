// Running a child program named by its DOS path: the host program starts in
// the current DOS folder with the tail split at blanks into its arguments
// and the door's environment, and shares the terminal. The door waits for it
// and gets the DOS status word back. The child runs in a process group of
// its own that ends with it, and dies with the door when the door is killed.
#include <fcntl.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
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

// Hands the terminal on standard input to a process group. The door does it
// only while it holds the terminal there: the child then reads the sysop's
// keys (a shell, Ctrl-C) as it would under DOS, and the door takes the
// terminal back afterwards.
void SetTerminalGroup(pid_t group) {
  sigset_t quiet, old;
  sigemptyset(&quiet);
  sigaddset(&quiet, SIGTTOU);
  sigprocmask(SIG_BLOCK, &quiet, &old);
  tcsetpgrp(STDIN_FILENO, group);
  sigprocmask(SIG_SETMASK, &old, nullptr);
}

// In the child: never returns. An exec failure goes back to the door as its
// errno through the report pipe. The child leads a group of its own, which
// the door ends after it, and is killed when the door dies first (a door
// killed by the BBS leaves no archiver writing into its work folder).
[[noreturn]] void StartChild(const std::string& program, const std::string& folder,
                             std::vector<char*>& argv, int report, pid_t door, bool holdsTerminal) {
  setpgid(0, 0);
  prctl(PR_SET_PDEATHSIG, SIGKILL);
  if (getppid() != door) _exit(127);  // the door died before the signal was asked for
  if (holdsTerminal) SetTerminalGroup(getpid());
  // A folder that has gone leaves the child in the door's own directory.
  int moved = folder.empty() ? 0 : chdir(folder.c_str());
  (void)moved;
  execve(program.c_str(), argv.data(), environ);
  int error = errno;
  ssize_t reported = write(report, &error, sizeof error);
  (void)reported;
  _exit(127);
}

uint16_t StatusWord(int status) {
  if (WIFEXITED(status)) return static_cast<uint16_t>(WEXITSTATUS(status) & 0xFF);
  return EndedByBreak;
}

// The host file of a program named by its DOS path.
int FindProgram(const std::string& programPath, std::string& host) {
  DosHostPath program;
  if (int error = DosResolvePath(programPath, program)) return error;
  if (program.Names.empty() || !program.LastStated || !S_ISREG(program.LastInfo.st_mode)) {
    return DosFileNotFound;
  }
  host = program.Host;
  return DosOk;
}

// Starts the child and waits for it. Gives the DOS error when it could not
// be started.
int RunChild(std::string program, std::vector<std::string> words, uint16_t& statusWord) {
  std::vector<char*> argv;
  argv.push_back(program.data());
  for (std::string& word : words) argv.push_back(word.data());
  argv.push_back(nullptr);
  std::string folder = DosCurrentHostFolder();
  int report[2];
  if (pipe2(report, O_CLOEXEC) != 0) return DosNotEnoughMemory;
  fflush(nullptr);
  pid_t door = getpid();
  bool holdsTerminal = isatty(STDIN_FILENO) && tcgetpgrp(STDIN_FILENO) == getpgrp();
  pid_t child = fork();
  if (child == 0) StartChild(program, folder, argv, report[1], door, holdsTerminal);
  if (child > 0) {
    setpgid(child, child);  // here too, so that the group exists before either side goes on
    if (holdsTerminal) SetTerminalGroup(child);
  }
  close(report[1]);
  int execError = 0;
  ssize_t got = 0;
  if (child > 0) {
    do {
      got = read(report[0], &execError, sizeof execError);
    } while (got < 0 && errno == EINTR);
  }
  close(report[0]);
  if (child < 0) return DosNotEnoughMemory;
  int status = 0;
  while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
  }
  // Whatever the child left running in its group ends with it.
  kill(-child, SIGKILL);
  if (holdsTerminal) SetTerminalGroup(getpgrp());
  if (got == sizeof execError) {
    int error = DosErrorFromErrno(execError, DosHostAction::File);
    return error == DosGeneralFailure ? DosNotEnoughMemory : error;
  }
  statusWord = StatusWord(status);
  return DosOk;
}

}  // namespace

int DosExec(const std::string& programPath, const std::string& tail, uint16_t& statusWord) {
  statusWord = 0;
  std::string program;
  if (int error = FindProgram(programPath, program)) return error;
  return RunChild(program, SplitTail(tail), statusWord);
}

// Starting, timing and ending the tools' processes.
#include "dosbin/child_process.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <ctime>
#include <fcntl.h>
#include <poll.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// Puts fd on target in the child; -1 opens /dev/null there.
void PlaceDescriptor(int fd, int target, int openFlags) {
  if (fd < 0) {
    fd = open("/dev/null", openFlags);
    // Leaves by _exit, not exit, so that the forked copy neither runs the parent's exit handlers
    // nor flushes its buffered output a second time.
    if (fd < 0) _exit(ChildNotStarted);
  }
  // This happens when the target slot was closed, since dup and open hand out the lowest free
  // number. dup2 onto itself would change nothing, so a close-on-exec flag is cleared by hand or
  // the tool would lose the descriptor.
  if (fd == target) {
    fcntl(fd, F_SETFD, 0);
    return;
  }
  if (dup2(fd, target) < 0) _exit(ChildNotStarted);
}

void SleepSeconds(double seconds) {
  timespec pause{};
  pause.tv_sec = static_cast<time_t>(seconds);
  // The fraction in nanoseconds: 0.05 s gives tv_sec 0 and tv_nsec 50000000.
  pause.tv_nsec = static_cast<long>((seconds - static_cast<double>(pause.tv_sec)) * 1e9);
  nanosleep(&pause, nullptr);
}

}  // namespace

double MonotonicSeconds() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) / 1e9;
}

pid_t StartChild(const ChildLaunch& launch) {
  if (launch.Argv.empty()) return -1;
  std::vector<char*> argv;
  for (const std::string& arg : launch.Argv) argv.push_back(const_cast<char*>(arg.c_str()));
  argv.push_back(nullptr);

  const pid_t standin = getpid();
  pid_t pid = fork();
  if (pid != 0) return pid;
  // A session of its own: the tool's group, and no terminal to ask on (unzip
  // would wait there for the password of an encrypted member). Until it is
  // made, a kill of the group misses, and the kill of the tool itself does not.
  setsid();
  // The tool dies with the stand-in, which dies with the door.
  prctl(PR_SET_PDEATHSIG, SIGKILL);
  if (getppid() != standin) _exit(ChildNotStarted);
  if (launch.FileSizeLimit > 0) {
    rlimit size{launch.FileSizeLimit, launch.FileSizeLimit};
    if (setrlimit(RLIMIT_FSIZE, &size) != 0) _exit(ChildNotStarted);
  }
  // Dispositions we ignore must not reach the tool (an ignored SIGPIPE is inherited).
  signal(SIGPIPE, SIG_DFL);
  signal(SIGINT, SIG_DFL);
  signal(SIGQUIT, SIG_DFL);
  signal(SIGTERM, SIG_DFL);
  signal(SIGXFSZ, SIG_DFL);  // a file past FileSizeLimit ends the tool at once
  sigset_t none;
  sigemptyset(&none);
  sigprocmask(SIG_SETMASK, &none, nullptr);
  // Order matters when a descriptor is passed for several slots.
  int in = launch.StdIn, out = launch.StdOut, err = launch.StdErr;
  int inCopy = in >= 0 ? dup(in) : -1;
  int outCopy = out >= 0 ? dup(out) : -1;
  int errCopy = err >= 0 ? dup(err) : -1;
  PlaceDescriptor(inCopy, 0, O_RDONLY);
  PlaceDescriptor(outCopy, 1, O_WRONLY);
  PlaceDescriptor(errCopy, 2, O_WRONLY);
  if (!launch.Folder.empty() && chdir(launch.Folder.c_str()) != 0) _exit(ChildNotStarted);
  execvp(argv[0], argv.data());
  _exit(ChildNotStarted);
}

// Returning true reaps the child, after which the pid may be reused, so a caller must stop asking
// then. A child still running and a failed waitpid both give false and leave exitCode alone.
bool ChildEnded(pid_t pid, int& exitCode) {
  int status = 0;
  pid_t got = waitpid(pid, &status, WNOHANG);
  if (got != pid) return false;
  if (WIFEXITED(status)) {
    exitCode = WEXITSTATUS(status);
  } else if (WIFSIGNALED(status)) {
    // SIGKILL, signal 9, gives 137.
    exitCode = 128 + WTERMSIG(status);
  } else {
    return false;
  }
  return true;
}

void KillChildGroup(pid_t pid) {
  // The negative pid addresses the group; the second call reaches the child itself should no such
  // group exist.
  kill(-pid, SIGKILL);
  kill(pid, SIGKILL);
  int status = 0;
  while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
}

int ChildEndDescriptor(pid_t pid) {
  return static_cast<int>(syscall(SYS_pidfd_open, pid, 0));  // close-on-exec by itself
}

int WaitChild(pid_t pid, double limitSeconds, bool& timedOut) {
  timedOut = false;
  const double deadline = MonotonicSeconds() + limitSeconds;
  int ended = ChildEndDescriptor(pid);
  int exitCode = 0;
  double pause = 0.001;
  // The child is checked before the clock, so one that has already ended gives its exit code even
  // if the limit has just passed.
  while (!ChildEnded(pid, exitCode)) {
    double left = deadline - MonotonicSeconds();
    if (left <= 0) {
      KillChildGroup(pid);
      timedOut = true;
      if (ended >= 0) close(ended);
      return -1;
    }
    if (ended >= 0) {
      // Readable the moment the child ends.
      pollfd entry{ended, POLLIN, 0};
      // The cap keeps the milliseconds within an int, and a longer limit simply goes round the
      // loop again. The added 1 rounds up: with 0.0004 s left it waits 1 ms instead of spinning on
      // a zero wait.
      poll(&entry, 1, static_cast<int>(std::min(left, 3600.0) * 1000) + 1);
    } else {  // a kernel without process descriptors
      // Pauses double from 1 ms to at most 64 ms, cut to the time left, so short tools are noticed
      // quickly and long ones cost little polling.
      SleepSeconds(std::min(pause, left));
      if (pause < 0.05) pause *= 2;
    }
  }
  if (ended >= 0) close(ended);
  // Helpers the tool left behind in its group (a Java launcher's children) go too.
  kill(-pid, SIGKILL);
  return exitCode;
}

int RunTool(const ChildLaunch& launch, double limitSeconds) {
  pid_t pid = StartChild(launch);
  if (pid < 0) return -1;
  bool timedOut = false;
  return WaitChild(pid, limitSeconds, timedOut);
}

double ToolTimeLimit(double defaultSeconds) {
  const char* text = getenv("NORDA_DOSBIN_TIMEOUT");
  if (text == nullptr) return defaultSeconds;
  char* end = nullptr;
  double seconds = strtod(text, &end);
  // Only the leading number counts, so "30s" is read as 30.
  if (end == text || seconds <= 0) return defaultSeconds;
  return seconds;
}

std::string FindProgram(const std::vector<std::string>& names) {
  const char* path = getenv("PATH");
  std::string folders = path != nullptr ? path : "/usr/bin:/bin";
  // The order of names outranks the order of folders: the first name found anywhere on PATH wins
  // over a later name in an earlier folder.
  for (const std::string& name : names) {
    size_t start = 0;
    // The <= lets an empty last entry count: "/bin:" yields "/bin" and then ".", as an empty PATH
    // entry means the current folder.
    while (start <= folders.size()) {
      size_t stop = folders.find(':', start);
      if (stop == std::string::npos) stop = folders.size();
      std::string folder(stop > start ? folders.substr(start, stop - start) : std::string("."));
      std::string candidate = folder + "/" + name;
      if (access(candidate.c_str(), X_OK) == 0) return candidate;
      start = stop + 1;
    }
  }
  return "";
}

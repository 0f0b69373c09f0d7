// Counting this process's system calls: perf tracepoint counters, or strace
// attached from a child when the tracepoints are not there to read.
#include "bench/syscall_count.h"

#include <fcntl.h>
#include <linux/perf_event.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/ioctl.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <set>
#include <sstream>

#include "bench/bench_figures.h"

namespace {

// The kernel's number of a tracepoint ("raw_syscalls/sys_enter"); -1 when
// tracing is not mounted or not readable.
long TracepointId(const std::string& name) {
  for (const char* root : {"/sys/kernel/tracing/events/", "/sys/kernel/debug/tracing/events/"}) {
    std::ifstream file(std::string(root) + name + "/id");
    long id = -1;
    if (file >> id) return id;
  }
  return -1;
}

// A counter of one tracepoint for this process alone, started disabled.
int OpenCounter(const std::string& tracepoint) {
  long id = TracepointId(tracepoint);
  if (id < 0) return -1;
  perf_event_attr attr{};
  attr.type = PERF_TYPE_TRACEPOINT;
  attr.size = sizeof attr;
  attr.config = static_cast<unsigned long long>(id);
  attr.disabled = 1;
  return static_cast<int>(syscall(SYS_perf_event_open, &attr, 0, -1, -1, PERF_FLAG_FD_CLOEXEC));
}

const char* const CountedTracepoints[] = {
    "raw_syscalls/sys_enter",
    "syscalls/sys_enter_openat",
    "syscalls/sys_enter_newfstatat",
    "syscalls/sys_enter_statx",
};

bool StartPerf(SyscallCount& count) {
  for (const char* tracepoint : CountedTracepoints) {
    int fd = OpenCounter(tracepoint);
    if (fd < 0) {
      for (int open : count.Counters) close(open);
      count.Counters.clear();
      return false;
    }
    count.Counters.push_back(fd);
  }
  for (int fd : count.Counters) ioctl(fd, PERF_EVENT_IOC_ENABLE, 0);
  return true;
}

void StopPerf(SyscallCount& count) {
  std::vector<long> values;
  for (int fd : count.Counters) {
    long long value = -1;
    ioctl(fd, PERF_EVENT_IOC_DISABLE, 0);
    if (read(fd, &value, sizeof value) != sizeof value) value = -1;
    close(fd);
    values.push_back(static_cast<long>(value));
  }
  count.Counters.clear();
  count.All = values[0];
  count.Opens = values[1];
  count.Stats = values[2] < 0 || values[3] < 0 ? -1 : values[2] + values[3];
}

// The tracer this process names in /proc/self/status; 0 for none.
long TracerOfSelf() {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.rfind("TracerPid:", 0) == 0) return atol(line.c_str() + 10);
  }
  return 0;
}

// strace attached to this process with the options, writing to `output`;
// its pid once it traces, -1 when it could not attach. Its own messages go
// nowhere.
pid_t AttachStrace(const std::vector<std::string>& options, const std::string& output) {
  prctl(PR_SET_PTRACER, PR_SET_PTRACER_ANY, 0, 0, 0);  // where Yama asks for leave
  std::vector<std::string> words = {"strace", "-o", output, "-p", std::to_string(getpid())};
  words.insert(words.begin() + 1, options.begin(), options.end());
  std::vector<char*> argv;
  for (std::string& word : words) argv.push_back(word.data());
  argv.push_back(nullptr);
  fflush(stdout);
  pid_t tracer = fork();
  if (tracer == 0) {
    int quiet = open("/dev/null", O_WRONLY);
    dup2(quiet, 1);
    dup2(quiet, 2);
    execvp("strace", argv.data());
    _exit(127);
  }
  double giveUp = WallSeconds() + 5;
  while (tracer > 0 && TracerOfSelf() != tracer) {
    if (waitpid(tracer, nullptr, WNOHANG) != 0 || WallSeconds() > giveUp) {
      kill(tracer, SIGKILL);
      waitpid(tracer, nullptr, 0);
      tracer = -1;
    }
    usleep(1000);
  }
  return tracer;
}

// A new empty file for strace to write; "" when none could be made.
std::string TraceFileName() {
  char name[] = "/tmp/syscall_count_XXXXXX";
  int file = mkstemp(name);
  if (file < 0) return "";
  close(file);
  return name;
}

// strace detaches and finishes its output.
void DetachStrace(pid_t tracer) {
  kill(tracer, SIGINT);
  waitpid(tracer, nullptr, 0);
}

// strace -c attached to this process; true once it traces. Its summary
// goes to count.TraceFile.
bool StartStrace(SyscallCount& count) {
  count.TraceFile = TraceFileName();
  if (count.TraceFile.empty()) return false;
  count.Tracer = AttachStrace({"-c"}, count.TraceFile);
  if (count.Tracer < 0) unlink(count.TraceFile.c_str());
  return count.Tracer > 0;
}

// The calls column of strace's summary: "% time  seconds  usecs/call  calls
// [errors]  syscall", and "total" on the last line.
void ReadStraceSummary(SyscallCount& count) {
  std::ifstream summary(count.TraceFile);
  std::string line;
  long opens = 0, stats = 0;
  while (std::getline(summary, line)) {
    std::istringstream fields(line);
    std::vector<std::string> words;
    for (std::string word; fields >> word;) words.push_back(word);
    if (words.size() < 5 || words[0].find_first_not_of("0123456789.") != std::string::npos) continue;
    long calls = atol(words[3].c_str());
    const std::string& call = words.back();
    if (call == "total") count.All = calls;
    if (call == "openat") opens = calls;
    if (call == "newfstatat" || call == "statx") stats += calls;
  }
  if (count.All >= 0) {
    count.Opens = opens;
    count.Stats = stats;
  }
}

void StopStrace(SyscallCount& count) {
  DetachStrace(count.Tracer);
  count.Tracer = -1;
  ReadStraceSummary(count);
  unlink(count.TraceFile.c_str());
}

}  // namespace

void StartCounting(SyscallCount& count) {
  count = SyscallCount{};
  if (StartPerf(count)) {
    count.Method = "perf";
  } else if (StartStrace(count)) {
    count.Method = "strace";
  }
}

void StopCounting(SyscallCount& count) {
  if (count.Method == "perf") StopPerf(count);
  if (count.Method == "strace") StopStrace(count);
}

std::vector<SyscallCount> CountInChild(const std::function<bool()>& setup,
                                       const std::vector<std::function<void()>>& stretches) {
  std::string figures = InChild([&] {
    std::string taken;
    if (!setup()) return taken;
    try {
      for (const std::function<void()>& stretch : stretches) {
        SyscallCount count;
        StartCounting(count);
        stretch();
        StopCounting(count);
        long three[3] = {count.All, count.Opens, count.Stats};
        taken.append(reinterpret_cast<const char*>(three), sizeof three);
      }
    } catch (...) {  // what was counted before stands
    }
    return taken;
  });
  std::vector<SyscallCount> counts(stretches.size());
  for (size_t k = 0; k < counts.size() && (k + 1) * 3 * sizeof(long) <= figures.size(); ++k) {
    long three[3];
    figures.copy(reinterpret_cast<char*>(three), sizeof three, k * sizeof three);
    counts[k].All = three[0];
    counts[k].Opens = three[1];
    counts[k].Stats = three[2];
  }
  return counts;
}

std::vector<std::string> FilesOpenedInChild(const std::function<bool()>& setup, const std::function<void()>& stretch) {
  std::string listed = InChild([&] {
    std::string files;
    if (!setup()) return files;
    std::string trace = TraceFileName();
    if (trace.empty()) return files;
    // -y follows every descriptor a call gives back with its path: "= 5</the/file>".
    pid_t tracer = AttachStrace({"-y", "-e", "trace=open,openat,openat2,creat"}, trace);
    if (tracer < 0) {
      unlink(trace.c_str());
      return files;
    }
    try {
      stretch();
    } catch (...) {  // what was opened before stands
    }
    DetachStrace(tracer);
    std::ifstream output(trace);
    std::set<std::string> seen;
    for (std::string line; std::getline(output, line);) {
      size_t at = line.rfind("= ");
      if (at == std::string::npos || line.back() != '>') continue;
      size_t path = line.find('<', at);
      if (path == std::string::npos) continue;
      std::string name = line.substr(path + 1, line.size() - path - 2);
      if (seen.insert(name).second) files += name + '\n';
    }
    unlink(trace.c_str());
    return files;
  });
  std::vector<std::string> files;
  std::istringstream lines(listed);
  for (std::string line; std::getline(lines, line);) files.push_back(line);
  return files;
}

// Clocks, reference runs, system-call counts and figures for the benchmarks.
#include "tools/bench/bench_figures.h"

#include <linux/perf_event.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>

namespace {

// The kernel's number of a tracepoint ("raw_syscalls/sys_enter"); -1 when
// tracing is not mounted or not readable.
long TracepointId(const std::string& name) {
  // Tracefs may be mounted on its own or appear under debugfs. The first root whose id file yields
  // a number wins.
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
  // Fields not set here stay zero, so a read of the counter gives one plain 64-bit value, as
  // StopCounting expects.
  perf_event_attr attr{};
  attr.type = PERF_TYPE_TRACEPOINT;
  attr.size = sizeof attr;
  attr.config = static_cast<unsigned long long>(id);
  attr.disabled = 1;
  // Pid 0 with cpu -1 follows the caller on whichever CPU it runs. Group -1 keeps the counters
  // independent, so one that cannot be opened does not affect the others.
  return static_cast<int>(syscall(SYS_perf_event_open, &attr, 0, -1, -1, PERF_FLAG_FD_CLOEXEC));
}

// The order matters: StopCounting picks its values by position, 0 for all calls, 1 for openat, 2
// and 3 for the two stat calls.
const char* const CountedTracepoints[] = {
    "raw_syscalls/sys_enter",
    "syscalls/sys_enter_openat",
    "syscalls/sys_enter_newfstatat",
    "syscalls/sys_enter_statx",
};

void Usage(FILE* to, const char* usage) { fprintf(to, "usage: %s\n", usage); }

}  // namespace

double WallSeconds() {
  // The monotonic clock has no fixed epoch, but setting the system time does not make it jump;
  // only differences between two readings mean anything.
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return double(now.tv_sec) + double(now.tv_nsec) / 1e9;
}

double CpuSeconds() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  // User 1 s 700000 us and system 0 s 500000 us give 1 + 1.2 = 2.2 seconds; the microseconds need
  // no carry.
  return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
         double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

double SystemSeconds() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return double(usage.ru_stime.tv_sec) + double(usage.ru_stime.tv_usec) / 1e6;
}

long PeakKb() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  // Linux gives ru_maxrss in KB already. It is a high-water mark, so it does not fall when memory
  // is released.
  return usage.ru_maxrss;
}

double TimeCommand(const std::string& command, const std::string& folder) {
  fflush(stdout);  // or the child's copy of the buffer is printed again
  double start = WallSeconds();
  pid_t child = fork();
  if (child == 0) {
    // The child leaves by _exit, so it runs none of the parent's exit handlers and flushes none of
    // its buffers.
    if (chdir(folder.c_str()) != 0) _exit(127);
    if (freopen("/dev/null", "w", stdout) == nullptr) _exit(127);
    execl("/bin/sh", "sh", "-c", command.c_str(), static_cast<char*>(nullptr));
    _exit(127);
  }
  int status = 0;
  waitpid(child, &status, 0);
  // The time includes the fork and the start of the shell, not just the command.
  return WallSeconds() - start;
}

void StartCounting(SyscallCount& count) {
  count = SyscallCount{};
  for (const char* tracepoint : CountedTracepoints) {
    int fd = OpenCounter(tracepoint);
    // A failed open is stored as -1 to keep each position in step with CountedTracepoints.
    count.Counters.push_back(fd);
  }
  // Enabling waits until every counter is open, so the file reads and opens of the setup stay out
  // of the counts.
  for (int fd : count.Counters) {
    if (fd >= 0) ioctl(fd, PERF_EVENT_IOC_ENABLE, 0);
  }
}

void StopCounting(SyscallCount& count) {
  std::vector<long> values;
  for (int fd : count.Counters) {
    long long value = -1;
    if (fd >= 0) {
      // Stopped before the read, so that reading and closing do not add to this counter.
      ioctl(fd, PERF_EVENT_IOC_DISABLE, 0);
      if (read(fd, &value, sizeof value) != sizeof value) value = -1;
      close(fd);
    }
    values.push_back(static_cast<long>(value));
  }
  count.Counters.clear();
  // StartCounting must have run first: these indexes rely on its four entries.
  count.All = values[0];
  count.Opens = values[1];
  // A missing statx counter adds nothing, but a missing newfstatat makes the sum unknown: 5 and -1
  // give 5, while -1 and 7 give -1.
  count.Stats = values[2] < 0 ? -1 : values[2] + (values[3] < 0 ? 0 : values[3]);
}

std::vector<std::string> BenchArguments(int argc, char** argv, const char* usage) {
  std::vector<std::string> args(argv + 1, argv + argc);
  for (const std::string& arg : args) {
    if (arg == "--help" || arg == "-h") {
      Usage(stdout, usage);
      exit(0);
    }
  }
  return args;
}

long CountArgument(const std::vector<std::string>& args, size_t i, long fallback, long least,
                   const char* usage) {
  if (i >= args.size()) return fallback;
  char* end = nullptr;
  long value = strtol(args[i].c_str(), &end, 10);
  // An empty argument leaves end on its terminator and would pass as 0, so it is tested by itself.
  // "12x" fails because end stops at the x.
  if (args[i].empty() || *end != '\0' || value < least) {
    fprintf(stderr, "bad argument '%s'\n", args[i].c_str());
    Usage(stderr, usage);
    exit(2);
  }
  return value;
}

double Median(std::vector<double> values) {
  if (values.empty()) return 0;
  std::sort(values.begin(), values.end());
  size_t middle = values.size() / 2;
  // 1, 3, 5 give 3; for 1, 2, 3, 4 middle is 2 and the result is (2 + 3) / 2 = 2.5.
  return values.size() % 2 == 1 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

void PrintFigure(const char* name, double value) { printf("figure %s %.6g\n", name, value); }

std::string MakeBenchFolder(const std::string& name) {
  std::string pattern = "/tmp/" + name + "_XXXXXX";
  // mkdtemp replaces the six X in place, so pattern then holds the name of the folder made.
  if (mkdtemp(pattern.data()) == nullptr) return "";
  return pattern;
}

// Clocks, reference runs, arguments and figures for the benchmarks.
#include "bench/bench_figures.h"

#include <stdio.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>

namespace {

// Measures time and memory for the benchmarks, times reference programs in child processes, and
// turns arguments and samples into printed figures. TimeCommand and TimeProgram differ only in
// what they exec: TimeChild forks, redirects, waits and retries for both. InChild forks too, but
// brings the work's bytes back through a pipe. Clock readings are plain totals, so a caller
// subtracts two of them.
void Usage(FILE* to, const char* usage) { fprintf(to, "usage: %s\n", usage); }

}  // namespace

double WallSeconds() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return double(now.tv_sec) + double(now.tv_nsec) / 1e9;
}

// RUSAGE_SELF leaves child processes out, so the time of forked reference programs does not show
// here.
double CpuSeconds() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
         double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

double SystemSeconds() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return double(usage.ru_stime.tv_sec) + double(usage.ru_stime.tv_usec) / 1e6;
}

// A high-water mark that does not fall again: read it before later work raises it. Linux gives
// ru_maxrss in KB already.
long PeakKb() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_maxrss;
}

namespace {

// Runs start (in a child whose working folder is `folder` and whose output
// is /dev/null) up to three times until one ends with 0: its seconds, or -1.
double TimeChild(const std::string& folder, const std::function<void()>& start) {
  for (int run = 0; run < 3; ++run) {
    fflush(stdout);  // or the child's copy of the buffer is printed again
    double begin = WallSeconds();
    pid_t child = fork();
    if (child == 0) {
      if (chdir(folder.c_str()) != 0) _exit(127);
      if (freopen("/dev/null", "w", stdout) == nullptr) _exit(127);
      start();
      // Reached only when the exec failed; _exit keeps the child from running on as a second
      // benchmark.
      _exit(127);
    }
    // -1 does not read as a normal exit, so a failed fork counts as a failed run.
    int status = -1;
    if (child > 0) waitpid(child, &status, 0);
    double seconds = WallSeconds() - begin;
    if (WIFEXITED(status) && WEXITSTATUS(status) == 0) return seconds;
  }
  return -1;
}

}  // namespace

double TimeCommand(const std::string& command, const std::string& folder) {
  return TimeChild(folder, [&] { execl("/bin/sh", "sh", "-c", command.c_str(), static_cast<char*>(nullptr)); });
}

double TimeProgram(const std::vector<std::string>& argv, const std::string& folder) {
  std::vector<char*> words;
  for (const std::string& word : argv) words.push_back(const_cast<char*>(word.c_str()));
  words.push_back(nullptr);
  return TimeChild(folder, [&] {
    if (freopen("/dev/null", "r", stdin) == nullptr) _exit(127);
    execvp(words[0], words.data());
  });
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
  // The empty check is needed because strtol stops at the terminator of "" and gives 0; for "12x"
  // it stops at the x, which is refused.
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
  // For 1 3 5 middle is 1, giving 3; for 1 2 3 4 it is 2, giving (2 + 3) / 2 = 2.5.
  size_t middle = values.size() / 2;
  return values.size() % 2 == 1 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

void PrintFigure(const char* name, double value) { printf("figure %s %.6g\n", name, value); }

std::string MakeBenchFolder(const std::string& name) {
  std::string pattern = "/tmp/" + name + "_XXXXXX";
  // mkdtemp writes the chosen letters over the X's in place, so pattern then holds the real name.
  if (mkdtemp(pattern.data()) == nullptr) return "";
  return pattern;
}

std::string InChild(const std::function<std::string()>& work) {
  int results[2];
  if (pipe(results) != 0) return "";
  fflush(stdout);  // or the child's copy of the buffer is printed again
  pid_t child = fork();
  if (child == 0) {
    close(results[0]);
    try {
      std::string bytes = work();
      for (size_t at = 0; at < bytes.size();) {
        ssize_t put = write(results[1], bytes.data() + at, bytes.size() - at);
        if (put <= 0) _exit(1);
        at += size_t(put);
      }
    } catch (...) {
      _exit(1);
    }
    _exit(0);
  }
  // While the parent held this end open, read would never see the end of the data.
  close(results[1]);
  std::string bytes;
  char buffer[4096];
  // Read to the end before waiting: a child with more bytes than the pipe holds blocks in write
  // until they are taken.
  for (ssize_t got; child > 0 && (got = read(results[0], buffer, sizeof buffer)) > 0;) bytes.append(buffer, size_t(got));
  close(results[0]);
  int status = -1;
  if (child > 0) waitpid(child, &status, 0);
  return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? bytes : "";
}

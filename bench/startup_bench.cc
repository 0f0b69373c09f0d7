// The door's start-up on a host with many conferences and many users,
// timed in this process: a prepack download's "- C: XXD-JOHN DOE C:\OUT" up
// to the moment the door is ready for its first command, with its system
// calls. Prints the figures; not a test.
#include <stdlib.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "bench/bench_figures.h"
#include "bench/bench_host.h"
#include "door/startup.h"
#include "external/exec_swap.h"
#include "platform/dos/dos.h"

namespace fs = std::filesystem;

int main(int argc, char** argv) {
  const char* usage = "startup_bench [CONFERENCES [USERS]]   (defaults 500 and 10000)";
  std::vector<std::string> args = BenchArguments(argc, argv, usage);
  long conferences = CountArgument(args, 0, 500, 1, usage);
  long users = CountArgument(args, 1, 10000, 1, usage);
  std::string options = "--conferences " + std::to_string(conferences) + " --users " + std::to_string(users);
  auto doorStart = [] {
    StartDoor();
    StartSwapping();
  };
  // The system calls, on a host of their own made alike.
  std::string counted = MakeBenchFolder("norda_bench");
  if (counted.empty()) return 1;
  SyscallCount calls = CountInChild([&] { return MakeBenchHost(counted, 10, options) && ReadyPrepackDownload(counted); },
                                    {doorStart})[0];
  std::error_code ignored;
  fs::remove_all(counted, ignored);

  std::string root = MakeBenchFolder("norda_bench");
  if (root.empty()) return 1;
  if (!MakeBenchHost(root, 10, options)) {
    fprintf(stderr, "startup_bench: gthost make failed\n");
    return 1;
  }
  if (!ReadyPrepackDownload(root)) return 1;

  double startUp = 0, cpu = 0;
  try {
    double start = WallSeconds(), startCpu = CpuSeconds();
    doorStart();
    startUp = WallSeconds() - start;
    cpu = CpuSeconds() - startCpu;
  } catch (const DosProgramEnd& end) {
    fprintf(stderr, "startup_bench: the door ended early (exit %d)\n", end.ExitCode);
    return 1;
  }
  printf("start-up, %ld conferences, %ld users\n", conferences, users);
  printf("  wall             %8.4f s\n", startUp);
  printf("  processor        %8.4f s\n", cpu);
  if (calls.All >= 0) {
    printf("  system calls     %8ld\n", calls.All);
  } else {
    printf("  system calls     not counted (neither perf tracepoints nor strace here)\n");
  }
  printf("  peak resident    %8ld KB\n", PeakKb());
  PrintFigure("startup_s", startUp);
  if (calls.All >= 0) PrintFigure("startup_syscalls", double(calls.All));
  fs::remove_all(root, ignored);
  return 0;
}

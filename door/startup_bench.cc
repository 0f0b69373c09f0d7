// The door's start-up on a host with many conferences and many users,
// timed in this process: a prepack download's "- C: XXD-JOHN DOE C:\OUT" up
// to the moment the door is ready for its first command, with its system
// calls. Prints the figures; not a test.
#include <stdlib.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "door/bench_host.h"
#include "door/startup.h"
#include "external/exec_swap.h"
#include "platform/dos/dos.h"
#include "tools/bench/bench_figures.h"

namespace fs = std::filesystem;

int main(int argc, char** argv) {
  const char* usage = "startup_bench [CONFERENCES [USERS]]   (defaults 500 and 10000)";
  std::vector<std::string> args = BenchArguments(argc, argv, usage);
  long conferences = CountArgument(args, 0, 500, 1, usage);
  long users = CountArgument(args, 1, 10000, 1, usage);
  std::string root = MakeBenchFolder("norda_bench");
  if (root.empty()) return 1;
  if (!MakeBenchHost(root, 10, "--conferences " + std::to_string(conferences) + " --users " + std::to_string(users))) {
    fprintf(stderr, "startup_bench: gthost make failed\n");
    return 1;
  }
  if (!ReadyPrepackDownload(root)) return 1;

  double startUp = 0, cpu = 0;
  SyscallCount calls;
  try {
    StartCounting(calls);
    double start = WallSeconds(), startCpu = CpuSeconds();
    StartDoor();
    StartSwapping();
    startUp = WallSeconds() - start;
    cpu = CpuSeconds() - startCpu;
    StopCounting(calls);
  } catch (const DosProgramEnd& end) {
    fprintf(stderr, "startup_bench: the door ended early (exit %d)\n", end.ExitCode);
    return 1;
  }
  printf("start-up, %ld conferences, %ld users\n", conferences, users);
  printf("  wall             %8.4f s\n", startUp);
  printf("  processor        %8.4f s\n", cpu);
  printf("  system calls     %8ld\n", calls.All);
  printf("  peak resident    %8ld KB\n", PeakKb());
  PrintFigure("startup_s", startUp);
  PrintFigure("startup_syscalls", double(calls.All));
  std::error_code ignored;
  fs::remove_all(root, ignored);
  return 0;
}

// The door's start-up on a host with many conferences and many users,
// timed in this process: a prepack download's "- C: XXD-JOHN DOE C:\OUT" up
// to the moment the door is ready for its first command, with its system
// calls. Prints the figures; not a test.
//
//   startup_bench [CONFERENCES [USERS [ROUNDS]]] [--against BASE]
//
// Every round starts the door afresh in a child of this process on a host
// put back as gthost made it, and the time is the median of the rounds;
// the system calls are counted in a run of their own (counting slows every
// call). With --against, every round also starts the door on a host of
// BASE conferences (and as many users), the two in turn, so that a burst
// of load on the machine falls on both alike; then what a conference costs
// is printed: the system calls of the larger start-up less the smaller's,
// a conference, and the one's time over the other's, round by round.
//
// Every round also times the caller's shortest whole session on each host,
// as the BBS starts the door: build/norda run locally ("- C: XXL-JOHN DOE
// X"), the new caller's help and Goodbye typed, from exec to exit. It adds
// what the in-process start-up leaves out (the exec, the loader, leaving)
// and is paired alike.
#include <stdlib.h>

#include <algorithm>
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

namespace {

const char* const Usage =
    "startup_bench [CONFERENCES [USERS [ROUNDS]]] [--against BASE]   (defaults 500, 10000 and 5)";

// One host size with its runs.
struct HostSize {
  long Conferences = 0;
  HostKeeper Host;
  long Calls = -1;
  std::vector<double> Seconds;
  std::vector<double> SessionSeconds;
};

// The keys of the shortest session: the help a new caller is shown eats
// what is typed ahead of it, then Goodbye.
const std::string SessionKeys = std::string(30, 'x') + "\r" + "G\r";

void DoorStart() {
  StartDoor();
  StartSwapping();
}

// The host ready for a start-up in this process, as gthost made it.
bool ReadyFor(const HostKeeper& host) {
  RestoreHost(host);
  return UseBenchHost(host.Root) && ReadyPrepackDownload(host.Root);
}

// One start-up in a child of this process: its seconds, -1 when it failed.
double TimedStartUp(const HostKeeper& host) {
  std::string bytes = InChild([&] {
    if (!ReadyFor(host)) return std::string();
    double start = WallSeconds();
    try {
      DoorStart();
    } catch (const DosProgramEnd&) {
      return std::string();
    }
    double seconds = WallSeconds() - start;
    return std::string(reinterpret_cast<const char*>(&seconds), sizeof seconds);
  });
  double seconds = -1;
  if (bytes.size() == sizeof seconds) bytes.copy(reinterpret_cast<char*>(&seconds), sizeof seconds);
  return seconds;
}

// One whole session of build/norda on the host put back as made, its keys
// typed: its seconds from exec to exit, -1 when it failed.
double TimedSession(const HostKeeper& host) {
  RestoreHost(host);
  return TimedDoorProcess(host.Root, {"-", "C:", "XXL-JOHN", "DOE", "X"}, SessionKeys);
}

// A new host of the size; "" when gthost failed.
std::string MakeHost(long conferences, long users) {
  std::string root = MakeBenchFolder("norda_bench");
  std::string options = "--conferences " + std::to_string(conferences) + " --users " + std::to_string(users);
  if (root.empty() || !MakeBenchHost(root, 10, options)) {
    fprintf(stderr, "startup_bench: gthost make failed\n");
    return "";
  }
  return root;
}

// The host made and kept (what a start-up changes in it learnt on a host
// made alike), its system calls counted. False when gthost failed or the
// door did not start.
bool Prepare(HostSize& size, long users) {
  std::string trial = MakeHost(size.Conferences, users);
  if (trial.empty()) return false;
  double seconds = -1, session = -1;
  HostChanges changes = LearnChanges(trial, [&] { seconds = TimedStartUp(HostKeeper{trial, {}, {}}); });
  AddChanges(changes, LearnChanges(trial, [&] { session = TimedSession(HostKeeper{trial, {}, {}}); }));
  std::error_code ignored;
  fs::remove_all(trial, ignored);
  if (seconds < 0 || session < 0) {
    fprintf(stderr, "startup_bench: the door did not start on %ld conferences\n", size.Conferences);
    return false;
  }
  std::string root = MakeHost(size.Conferences, users);
  if (root.empty()) return false;
  KeepHost(size.Host, root, changes);
  size.Calls = CountInChild([&] { return ReadyFor(size.Host); }, {DoorStart})[0].All;
  return true;
}

void PrintRange(const char* what, const std::vector<double>& values, const char* format) {
  std::vector<double> sorted = values;
  std::sort(sorted.begin(), sorted.end());
  printf("  %-26s", what);
  printf(format, Median(values));
  printf("  [");
  printf(format, sorted.front());
  printf(" - ");
  printf(format, sorted.back());
  printf("]\n");
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> args = BenchArguments(argc, argv, Usage);
  long against = 0;
  for (size_t k = 0; k < args.size(); ++k) {
    if (args[k] != "--against") continue;
    if (k + 1 == args.size()) {
      fprintf(stderr, "--against wants a number of conferences\nusage: %s\n", Usage);
      return 2;
    }
    against = CountArgument(args, k + 1, 0, 1, Usage);
    args.erase(args.begin() + long(k), args.begin() + long(k) + 2);
    break;
  }
  long conferences = CountArgument(args, 0, 500, 1, Usage);
  long users = CountArgument(args, 1, 10000, 1, Usage);
  int rounds = static_cast<int>(CountArgument(args, 2, 5, 1, Usage));

  HostSize large, base;
  large.Conferences = conferences;
  base.Conferences = against;
  bool paired = against > 0;
  bool ready = Prepare(large, users) && (!paired || Prepare(base, users));
  std::vector<double> ratios, sessionRatios;
  // A round that failed is run again, up to as many again, and never shown.
  for (int round = 1; ready && int(large.Seconds.size()) < rounds && round <= 2 * rounds; ++round) {
    double smaller = paired ? TimedStartUp(base.Host) : 0;
    double larger = TimedStartUp(large.Host);
    double smallerSession = paired ? TimedSession(base.Host) : 0;
    double largerSession = TimedSession(large.Host);
    if (larger <= 0 || smaller < 0 || largerSession <= 0 || smallerSession < 0) continue;
    large.Seconds.push_back(larger);
    large.SessionSeconds.push_back(largerSession);
    if (!paired) continue;
    base.Seconds.push_back(smaller);
    base.SessionSeconds.push_back(smallerSession);
    ratios.push_back(larger / smaller);
    sessionRatios.push_back(largerSession / smallerSession);
    printf("  round %d: %ld conferences %.2f ms, %ld conferences %.2f ms, ratio %.2f; sessions %.2f and %.2f ms, "
           "ratio %.2f\n",
           round, against, smaller * 1e3, conferences, larger * 1e3, larger / smaller, smallerSession * 1e3,
           largerSession * 1e3, largerSession / smallerSession);
  }
  std::error_code ignored;
  fs::remove_all(large.Host.Root, ignored);
  if (paired) fs::remove_all(base.Host.Root, ignored);
  if (!ready || int(large.Seconds.size()) < rounds) {
    fprintf(stderr, "startup_bench: %zu of %d rounds succeeded: no figures\n", large.Seconds.size(), rounds);
    return 1;
  }

  printf("start-up, %ld conferences, %ld users, median of %d rounds [lowest - highest]\n", conferences, users,
         rounds);
  PrintRange("wall, s", large.Seconds, "%.4f");
  PrintRange("whole session, s", large.SessionSeconds, "%.4f");
  if (large.Calls >= 0) {
    printf("  system calls              %ld\n", large.Calls);
  } else {
    printf("  system calls              not counted (neither perf tracepoints nor strace here)\n");
  }
  PrintFigure("startup_s", Median(large.Seconds));
  PrintFigure("session_s", Median(large.SessionSeconds));
  if (large.Calls >= 0) PrintFigure("startup_syscalls", double(large.Calls));
  if (!paired) return 0;

  printf("against %ld conferences, the two in turn in every round\n", against);
  PrintRange("wall, s", base.Seconds, "%.4f");
  PrintRange("time, larger / smaller", ratios, "%.2f");
  PrintRange("whole session, s", base.SessionSeconds, "%.4f");
  PrintRange("session, larger / smaller", sessionRatios, "%.2f");
  PrintFigure("base_startup_s", Median(base.Seconds));
  PrintFigure("time_ratio", Median(ratios));
  PrintFigure("base_session_s", Median(base.SessionSeconds));
  PrintFigure("session_ratio", Median(sessionRatios));
  if (large.Calls >= 0 && base.Calls >= 0 && conferences != against) {
    double each = double(large.Calls - base.Calls) / double(conferences - against);
    printf("  system calls              %ld, %.2f a conference: (%ld - %ld) / %ld conferences\n", base.Calls, each,
           large.Calls, base.Calls, conferences - against);
    PrintFigure("base_startup_syscalls", double(base.Calls));
    PrintFigure("syscalls_per_conference", each);
  }
  return 0;
}

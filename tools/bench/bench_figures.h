// What the benchmark programs share: the clocks, a reference program timed
// in the same run, the system calls of this process counted over a stretch,
// the argument check with --help, and figures printed one to a line
// ("figure NAME VALUE") for scripts/bench.sh beside the readable report.
#pragma once

#include <string>
#include <vector>

double WallSeconds();
// Processor seconds of this process so far: user and system, or the kernel's alone.
double CpuSeconds();
double SystemSeconds();
// Peak resident memory of this process in KB.
long PeakKb();

// Runs a shell command in the folder with its output thrown away; the
// seconds it took.
double TimeCommand(const std::string& command, const std::string& folder);

// System calls made by this process (not its children) between
// StartCounting and StopCounting; -1 each when the host lets none be counted.
struct SyscallCount {
  long All = -1;     // every system call
  long Opens = -1;   // openat
  long Stats = -1;   // newfstatat and statx, by name or on a descriptor
  std::vector<int> Counters;  // perf event descriptors while counting
};
void StartCounting(SyscallCount& count);
void StopCounting(SyscallCount& count);

// The program's arguments; --help or -h prints the usage and ends with 0.
std::vector<std::string> BenchArguments(int argc, char** argv, const char* usage);
// Argument i as a whole number of at least `least`, or the fallback when it
// is absent; anything else prints the usage and ends with 2.
long CountArgument(const std::vector<std::string>& args, size_t i, long fallback, long least,
                   const char* usage);

// A new empty folder /tmp/<name>_XXXXXX for a run's host; "" when none
// could be made.
std::string MakeBenchFolder(const std::string& name);

// The middle of the values (the mean of the two middle ones for an even
// count; 0 for none). Figures taken over rounds that alternate the door's
// work with its reference are their medians, so that a burst of load on the
// machine during one round moves neither side of a ratio.
double Median(std::vector<double> values);

// "figure NAME VALUE", for the table of scripts/bench.sh.
void PrintFigure(const char* name, double value);

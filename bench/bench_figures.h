// What the benchmark programs share: the clocks, a reference program timed
// in the same run, the argument check with --help, and figures printed one
// to a line ("figure NAME VALUE") for scripts/bench.sh beside the readable
// report. The system calls are counted in bench/syscall_count.h.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "bench/syscall_count.h"

double WallSeconds();
// Processor seconds of this process so far: user and system, or the kernel's alone.
double CpuSeconds();
double SystemSeconds();
// Peak resident memory of this process in KB.
long PeakKb();

// Runs a shell command in the folder with its output thrown away; the
// seconds it took. A reference that fails says nothing of the door: it is
// run again, three times at the most, and -1 when every run failed.
double TimeCommand(const std::string& command, const std::string& folder);
// The same for a program started directly, without a shell in between
// (argv[0] found on PATH), its input and output /dev/null.
double TimeProgram(const std::vector<std::string>& argv, const std::string& folder);

// The program's arguments; --help or -h prints the usage and ends with 0.
std::vector<std::string> BenchArguments(int argc, char** argv, const char* usage);
// Argument i as a whole number of at least `least`, or the fallback when it
// is absent; anything else prints the usage and ends with 2.
long CountArgument(const std::vector<std::string>& args, size_t i, long fallback, long least,
                   const char* usage);

// Runs work in a child process, a copy of this one, which this process
// outlives as it was, and gives back the bytes work returned; "" when the
// child failed or work threw.
std::string InChild(const std::function<std::string()>& work);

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

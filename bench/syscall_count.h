// The system calls of this process counted over a stretch: by the kernel's
// tracepoints through perf where the host lets them be read, else by strace
// attached to this process, so that the figures exist on any Linux machine.
// And the files a stretch opened, as strace saw them.
#pragma once

#include <sys/types.h>

#include <functional>
#include <string>
#include <vector>

// System calls made by this process (not its children) between
// StartCounting and StopCounting; -1 each when neither way could count.
struct SyscallCount {
  long All = -1;     // every system call
  long Opens = -1;   // openat
  long Stats = -1;   // newfstatat and statx, by name or on a descriptor
  std::string Method;         // "perf" or "strace"; "" when nothing counted
  std::vector<int> Counters;  // perf event descriptors while counting
  pid_t Tracer = -1;          // the strace attached while counting
  std::string TraceFile;      // where that strace writes its summary
};
void StartCounting(SyscallCount& count);
void StopCounting(SyscallCount& count);

// Runs setup (uncounted; false counts nothing), then the stretches one after
// the other, in a child process, each counted on its own, and gives their
// counts; this process is left as it was. Counting under strace makes every
// call many times slower, so a stretch that is timed is never the one
// counted, and the child works on a host of its own that setup makes. A
// stretch that throws ends the child: it and the ones after it stay uncounted.
std::vector<SyscallCount> CountInChild(const std::function<bool()>& setup,
                                       const std::vector<std::function<void()>>& stretches);

// Runs setup (untraced; false lists nothing), then stretch in a child
// process under strace, and gives the host paths of the files the stretch
// opened, each once, in the order of their first opening; none when strace
// could not attach. This process is left as it was.
std::vector<std::string> FilesOpenedInChild(const std::function<bool()>& setup, const std::function<void()>& stretch);

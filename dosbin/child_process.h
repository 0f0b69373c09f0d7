// Running a Debian tool as a child: separate arguments (never a shell
// string), its own process group, and a time limit that ends the whole group.
#pragma once

#include <cstdint>
#include <string>
#include <sys/types.h>
#include <vector>

// What to start. A descriptor of -1 means /dev/null.
struct ChildLaunch {
  std::vector<std::string> Argv;  // program name (searched on PATH) and its arguments
  std::string Folder;             // current folder of the child; "" keeps ours
  int StdIn = -1;
  int StdOut = -1;
  int StdErr = -1;
  uint64_t FileSizeLimit = 0;     // largest file the tool may write, in bytes; 0 for none
};

// Exit code a child gives when its program could not be started.
constexpr int ChildNotStarted = 127;

// Starts the child as the leader of a new session and process group, with
// no controlling terminal, killed when this process dies. Returns its pid, or -1 when no process could be made.
pid_t StartChild(const ChildLaunch& launch);

// Collects the child when it has ended: true with its exit code (128 + signal
// for a child ended by a signal). Never blocks.
bool ChildEnded(pid_t pid, int& exitCode);

// A descriptor that becomes readable when the child ends (close-on-exec),
// to wait on beside others; -1 when the kernel has none.
int ChildEndDescriptor(pid_t pid);

// Ends the child's whole process group and collects the child.
void KillChildGroup(pid_t pid);

// Waits for the child up to limitSeconds; on time-out kills its group and
// sets timedOut. Returns the exit code (or -1 after a time-out).
int WaitChild(pid_t pid, double limitSeconds, bool& timedOut);

// Starts, then waits under the time limit. -1 when the child could not be
// made or was killed at the limit.
int RunTool(const ChildLaunch& launch, double limitSeconds);

// The time limit for a tool run: NORDA_DOSBIN_TIMEOUT (seconds) when it is
// set to a positive number, else the given default.
double ToolTimeLimit(double defaultSeconds);

// The first of the names that is an executable file on PATH, or "".
std::string FindProgram(const std::vector<std::string>& names);

// Seconds of a monotonic clock.
double MonotonicSeconds();

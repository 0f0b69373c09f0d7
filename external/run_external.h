// RunExternal: the one way the door starts an outside program. It hands the
// serial port to the child, keeps the local screen, times the child and
// keeps its exit status; a child that cannot be started is fatal.
#pragma once

#include <cstdint>
#include <string>

// How a child ended.
struct ChildRunRecord {
  uint16_t LastExitStatus = 0;  // low byte its exit code, high byte how it ended
  double LastRunSeconds = 0;    // its run time; negative across midnight
};
// The exec's record of the last child; callers judge the outcome that
// RunExternal returns.
extern ChildRunRecord ChildRun;

// Runs the program (a full DOS path, or ComSpec) with the command tail,
// both up to 255 characters, and comes back to the work directory. Returns
// how the child ended.
ChildRunRecord RunExternal(const std::string& path, const std::string& tail);

// The screen a child starts on: all 25 rows cleared, the status row with
// the caller and the program's path, and the swap notice on the first row.
void ShowChildScreen(const std::string& path);

// Leaving the door: every run ends here.
#pragma once

#include <string>

// Restores the host's state, says farewell and ends the program. The first
// character of the answer decides: "G" is Goodbye, anything else Quit.
[[noreturn]] void LeaveDoor(const std::string& answer);

// True once LeaveDoor has begun: a fatal error then only shows its text.
bool LeavingDoor();

// Forgets that the door has left (for tests that run several start-ups).
void ResetLeaveState();

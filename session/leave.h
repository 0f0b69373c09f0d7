// Leaving the door: every run ends here.
#pragma once

#include <string>

// Restores the host's state, says farewell and ends the program. The first
// character of the answer decides: "G" is Goodbye, anything else Quit.
[[noreturn]] void LeaveDoor(const std::string& answer);

// Closes the files the door may hold for the work folder or a board and
// deletes the packet's working files; all errors are ignored.
void CleanWorkDirectory();

// Registers a procedure that closes a subsystem's open files; called by
// CleanWorkDirectory (the packet writer, the message base and the stores
// register theirs).
void AddWorkFileCloser(void (*closer)());

// True once LeaveDoor has begun: a fatal error then only shows its text.
bool LeavingDoor();

// Forgets that the door has left (for tests that run several start-ups).
void ResetLeaveState();

// The activity log (NORDA<node>.LOG, or the host's GT.LOG with option P),
// the sysop's notes on the local screen, and the node's record in
// PID_FILE.BBS.
#pragma once

#include <array>
#include <cstdint>
#include <string>

// Appends a line to the activity log; nothing with option O.
void LogLine(const std::string& text);

// Text for the sysop on the local screen only, in the colour in force (no
// ANSI): trouble the caller is not told about.
void ShowLocalNote(const std::string& text);

// The stamp that starts the door's lines in the host's GT.LOG: month-day,
// a blank, hours and minutes ("12-15  9:05").
std::string HostLogStamp();

// Closes the activity log when it is open.
void CloseActivityLog();

// True while the activity log is open.
bool ActivityLogOpen();

// Closes the log and forgets a failed open (for tests).
void ResetActivityLog();

// In a multi-line installation, writes "NORDA: " + status into the node's
// PID record (with the caller's name and USER.CTL bytes).
void SetNodeStatus(const std::string& status);

// Start-up: reads the node's PID record, keeps a copy, marks it as running
// the door. LeaveDoor: writes the saved copy back, trying again after a
// failure.
void MarkNodeRunningDoor();
void RestoreNodeRecord();

// Start-up, once the caller's USER.CTL record is found: its bytes 156..165,
// which SetNodeStatus copies into the PID record.
void SetNodeCallerBytes(const std::array<uint8_t, 10>& bytes);

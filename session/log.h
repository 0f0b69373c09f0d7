// The activity log (NORDA<node>.LOG, or the host's GT.LOG with option P)
// and the sysop's notes on the local screen.
#pragma once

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

// Closes the log and forgets a failed open (for tests).
void ResetActivityLog();

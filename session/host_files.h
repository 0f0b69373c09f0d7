// The host's files as the door reads them: GT.CNF, the drop file GTUSER.BBS,
// the folder defaults, the time bank and the display-file search.
#pragma once

#include <string>

// Fills HostPaths, ComPort and Node from GT.CNF in GtPath.
void ReadGtConfig();

// Fills the caller, line and time fields of the session from GTUSER.BBS.
void ReadDropFile();

// DisplayDir and HomeDir defaults, MultiLine.
void ApplyFolderDefaults();

// Reads the "TB=" item of the caller's flags; active unless option B.
void ActivateTimeBank();

// The display file in the current folder, GtPath or DisplayDir: its full
// name (also left in LastFileName), or "" when none is found.
std::string FindDisplayFile(const std::string& name);

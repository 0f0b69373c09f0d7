// Start-up: everything between program start and the main menu.
#pragma once

#include <string>
#include <vector>

// The command line as the BBS or the sysop gave it (without the program).
struct CommandLineRecord {
  std::vector<std::string> Parameters;
};
extern CommandLineRecord CommandLine;

// The start-up sequence: environment, GT.CNF, command line, drop file,
// line, node status, caller, settings, work folder, NORDA.CNF, conference
// state, time bank and greeting. Ends the program only through the fatal
// path or the two missing-environment messages.
void StartDoor();

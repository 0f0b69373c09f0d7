// The stand-ins' own record of how they were called: with NORDA_DOSBIN_LOG
// set to a file, each run appends "PROGRAM arg arg ..." as one line, so tests
// can check the command lines that the door hands out.
#pragma once

#include <string>

// Appends the program's name and arguments to NORDA_DOSBIN_LOG, if set.
void LogCommandLine(const std::string& program, int argc, char** argv);

// A message for the sysop's screen, on standard error with a line end.
void Say(const std::string& text);

// Reading an archiver stand-in's command line: a command word, switches
// that begin with "-", and one archive name, as the door hands them over.
#pragma once

#include <string>
#include <vector>

struct ArchiverArgs {
  std::vector<std::string> Words;     // arguments that are not switches, in order
  std::vector<std::string> Switches;  // upper-cased, such as "-EX"
};

ArchiverArgs SplitArchiverArgs(int argc, char** argv);

// True when every switch is one of the allowed ones (upper-case spellings).
bool SwitchesAllowed(const ArchiverArgs& args, const std::vector<std::string>& allowed);

std::string UpperWord(std::string word);

// Reading back the sample's GT.CNF and the conference lines of NORDA.CNF, as
// far as the inspection commands and a call need them.
#pragma once

#include <map>
#include <string>
#include <vector>

namespace gthost {

constexpr const char* kGtPath = "C:\\GT";

struct GtConfig {
  std::map<std::string, std::string> keys;  // "LR" -> "C:\GT\LINES"
  unsigned comPort = 1;
  unsigned node = 1;
  std::string homeDir;  // DOS form: LR when given, else the GT folder
};

// Reads GT.CNF of the GT folder `gtPath` (DOS form) under `root`.
GtConfig ReadGtConfig(const std::string& root, const std::string& gtPath = kGtPath);

struct ConferenceLine {
  unsigned number = 0;
  char level = ' ';
  std::string name;    // columns 11-20, blanks trimmed
  std::string net;     // "LO" when none is given
  std::string folder;  // upper-cased
  std::string flags;   // letters after the ","
};

std::vector<ConferenceLine> ReadConferences(const std::string& root, const std::string& gtPath = kGtPath);

}  // namespace gthost

// Splitting an archiver stand-in's arguments into words and switches.
#include "dosbin/archiver_args.h"

#include <algorithm>
#include <cctype>

std::string UpperWord(std::string word) {
  for (char& c : word) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return word;
}

ArchiverArgs SplitArchiverArgs(int argc, char** argv) {
  ArchiverArgs args;
  for (int i = 1; i < argc; ++i) {
    std::string arg = argv[i];
    if (arg.size() > 1 && arg[0] == '-') {
      args.Switches.push_back(UpperWord(arg));
    } else {
      args.Words.push_back(arg);
    }
  }
  return args;
}

bool SwitchesAllowed(const ArchiverArgs& args, const std::vector<std::string>& allowed) {
  return std::all_of(args.Switches.begin(), args.Switches.end(), [&](const std::string& s) {
    return std::find(allowed.begin(), allowed.end(), s) != allowed.end();
  });
}

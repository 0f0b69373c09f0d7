// Matching an archiver stand-in's arguments against the door's forms.
#include "dosbin/archiver_args.h"

#include <cctype>

// Arguments are matched to a form position by position, on upper-cased copies, so the archive name
// keeps its case.
std::string UpperWord(std::string word) {
  for (char& c : word) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return word;
}

bool MatchesForm(int argc, char** argv, const std::vector<std::string>& form,
                 std::string& archive) {
  // argv[0] is the program, so a three-word form needs argc 4.
  if (argc - 1 != static_cast<int>(form.size())) return false;
  for (size_t i = 0; i < form.size(); ++i) {
    std::string arg = argv[i + 1];
    if (form[i] == ArchiveNameSlot) {
      if (arg.empty() || arg[0] == '-') return false;
      // Set before later words are checked, so it holds only if the result is true.
      archive = arg;
    } else if (UpperWord(arg) != UpperWord(form[i])) {
      return false;
    }
  }
  return true;
}

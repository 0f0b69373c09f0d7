// Reading an archiver stand-in's command line: the exact forms the door
// hands over, such as "-ex -o XXD.QWK" or "a XXD.QWK -e".
#pragma once

#include <string>
#include <vector>

// The place of the archive's name in a form.
inline const std::string ArchiveNameSlot = "*";

// True when the arguments are the form word for word (words compared
// without regard to case; DOS ignores it), with one archive name, which
// does not begin with "-", in the slot. The name goes into archive.
bool MatchesForm(int argc, char** argv, const std::vector<std::string>& form,
                 std::string& archive);

std::string UpperWord(std::string word);

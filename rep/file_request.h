// Offline file requests: a "DL:" control message names a file of the host's
// file base, which is added to the caller's tagged files for the next download.
#pragma once

#include <string>

// Looks the requested name up in FILES.IDX and FILES.CTL and tags the file;
// prints the outcome. The request is the control message's subject
// ("DL:PROGRAM.ZIP", in any case; the name alone is taken as well),
// upper-cased and otherwise untrimmed.
void FileRequest(const std::string& request);

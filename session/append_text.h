// Opening a shared text file (a log, the host's list of tagged files) to add
// lines at its end.
#pragma once

#include <string>

#include "platform/dos/dos.h"

// Opens the text file for appending, and makes it (empty) only when it is
// not there: a file that exists but cannot be opened at this moment keeps
// every line it holds, and a file another door makes meanwhile is the one
// appended to. Returns the DOS result.
[[nodiscard]] int AppendOrCreateText(DosFile& file, const std::string& path);

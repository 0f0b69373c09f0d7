// The one fatal path and the input/output check that leads to it.
#pragma once

#include <string>

// Shows and logs "fatal error: " + text and leaves the door as by Quit.
[[noreturn]] void FatalError(const std::string& text);

// Ends the door with "i/o [code] file [LastFileName]" when the last file
// operation failed; does nothing after a success.
void CheckIo();

// Remembers the full DOS name of a file about to be opened, for CheckIo.
void NoteFileName(const std::string& fullName);

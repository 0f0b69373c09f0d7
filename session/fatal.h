// The one fatal path and the input/output check that leads to it.
#pragma once

#include <string>

// Shows and logs "fatal error: " + text and leaves the door as by Quit.
[[noreturn]] void FatalError(const std::string& text);

// Ends the door with "i/o [code] file [LastFileName]" when code, the
// result a DOS operation returned, is a failure; does nothing for 0.
// Called on the operation itself: CheckIo(DosReadLine(file, line)).
void CheckIo(int code);

// Ends the door with "i/o [code] file [LastFileName]": for a failure that
// was found before, or whose clean-up ran other file operations since.
[[noreturn]] void FatalIoError(int code);

// Remembers the full DOS name of a file about to be opened, for CheckIo.
void NoteFileName(const std::string& fullName);

// The top floor's part of the fatal path, installed once at start-up: the
// text goes to both sides of the line before it is logged, and the door
// ends through its leaving (which needs every floor). FatalError runs
// ShowText, logs, then EndDoor; with nothing installed it only logs and
// ends the program with exit code 1.
struct FatalHandler {
  void (*ShowText)(const std::string& message) = nullptr;
  void (*EndDoor)() = nullptr;  // never returns
};
void InstallFatalHandler(const FatalHandler& handler);

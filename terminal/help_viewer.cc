// Paged display of a NORDA.HLP section, with the caller's break keys.
#include "terminal/help_viewer.h"

#include "platform/dos/dos.h"
#include "session/close_file.h"
#include "session/door_session.h"
#include "session/fatal.h"
#include "session/log.h"
#include "session/node_status.h"
#include "terminal/terminal.h"

namespace {

constexpr int PageLines = 22;  // a More prompt follows the 23rd line

bool IsBreakKey(uint8_t key) { return key == 0x03 || key == 0x0B || key == 0x18 || key == 0x1B || key == ' '; }

// Reads lines until the directive; false when the file ended first (a
// directive on the last line has no section either).
bool SeekDirective(DosFile& file, const std::string& directive) {
  std::string line;
  while (!DosTextEof(file)) {
    CheckIo(DosReadLine(file, line));
    if (line == directive) return !DosTextEof(file);
  }
  return false;
}

// True when the caller broke off or declined a page.
bool ShowSection(DosFile& file) {
  int shown = 0;
  bool done = false;
  bool brokeOff = false;
  std::string line;
  while (!done) {
    ++shown;
    CheckIo(DosReadLine(file, line));
    if (!line.empty() && line[0] == '$') done = true;
    else Print(line + "\r\n");
    if (PollKey() && IsBreakKey(Input.LastPolledKey)) {
      Print(Ansi.Bold + Ansi.Red + "^K\r\n");
      brokeOff = done = true;
    }
    // The line that ends a section counts for the page: a More prompt due
    // on that pass is still shown.
    if (shown > PageLines) {
      Input.TypeAhead.clear();
      MorePrompt();
      if (AnswerFirst() == 'N') brokeOff = done = true;
      shown = 0;
    }
    if (DosTextEof(file)) done = true;
  }
  return brokeOff;
}

}  // namespace

bool ShowHelp(const std::string& directive) {
  LogLine("H)elp [" + directive + "]");
  SetNodeStatus("USER HELP");
  Print("\r\n");
  DosFile file;
  std::string name = Host.HomeDir + "\\NORDA.HLP";
  NoteFileName(name);
  if (DosOpenText(file, name) != DosOk) {
    Print(Ansi.Bold + Ansi.Red + "Help file not found\r\n");
    return false;
  }
  if (!SeekDirective(file, directive)) {
    Print(Ansi.Bold + Ansi.Red + directive + " help directive not found\r\n");
    CloseAfterUse(file);
    return false;
  }
  bool brokeOff = ShowSection(file);
  CloseAfterUse(file);
  return brokeOff;
}

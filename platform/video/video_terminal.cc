// The local screen on the sysop's terminal: changed cells are drawn with ANSI
// colours and UTF-8 glyphs at each flush; at program end the terminal is left
// below the screen and the screen may be dumped to the NORDA_SCREEN file.
#include <sys/ioctl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/dos/dos.h"
#include "platform/keyboard/keyboard.h"
#include "platform/uart/uart.h"
#include "platform/video/cp437.h"
#include "platform/video/video.h"
#include "platform/video/video_internal.h"

namespace {

// What the sysop's terminal shows now.
struct TerminalScreen {
  bool Opened = false;         // VideoOpen has decided
  bool Shown = false;          // standard output is a terminal and gets the screen
  bool Suspended = false;      // an outside program owns the terminal
  bool Valid = false;          // Cells hold what the terminal shows
  uint8_t Cells[VideoMemoryBytes] = {};
  bool ExitHookAdded = false;  // the exit handler is in the chain
  bool PortAttached = false;   // port 3DAh answers on the port bus
};
TerminalScreen Terminal;

// PC colour numbers to ANSI colour numbers (the map is its own inverse).
constexpr int PcToAnsiColour[8] = {0, 4, 2, 6, 1, 5, 3, 7};

std::string ColourSequence(uint8_t attribute) {
  std::string text = "\x1b[0;";
  if (attribute & 0x08) text += "1;";
  if (attribute & 0x80) text += "5;";
  text += "3" + std::to_string(PcToAnsiColour[attribute & 7]);
  text += ";4" + std::to_string(PcToAnsiColour[(attribute >> 4) & 7]) + "m";
  return text;
}

std::string MoveSequence(int column, int row) {
  return "\x1b[" + std::to_string(row + 1) + ";" + std::to_string(column + 1) + "H";
}

void WriteAllTo(int fd, const std::string& text) {
  size_t done = 0;
  while (done < text.size()) {
    ssize_t n = write(fd, text.data() + done, text.size() - done);
    if (n <= 0) return;  // a terminal that went away is not the door's concern
    done += static_cast<size_t>(n);
  }
}

void WriteOut(const std::string& text) { WriteAllTo(STDOUT_FILENO, text); }

int TerminalRows() {
  winsize size{};
  return ioctl(STDOUT_FILENO, TIOCGWINSZ, &size) == 0 && size.ws_row > 0 ? size.ws_row : ScreenRows;
}

// The cursor to a fresh line below the screen, in the terminal's colours.
std::string BelowTheScreen() { return "\x1b[0m" + MoveSequence(0, ScreenRows - 1) + "\r\n"; }

// Before the screen is drawn in full: what the terminal shows, up to the
// cursor's line, is scrolled up into its history rather than erased, so that
// the shell's lines, a note or an outside program's last words stay there.
std::string ScrollAwayTerminal() { return "\x1b[0m" + std::string(TerminalRows(), '\n') + "\x1b[2J"; }

// The changed cells, row by row, with as few moves and colour changes as
// the runs of changes allow.
std::string DrawChangedCells() {
  std::string out;
  if (!Terminal.Valid) out += ScrollAwayTerminal();
  int nextColumn = -1, nextRow = -1;
  int lastAttribute = -1;
  for (int row = 0; row < ScreenRows; ++row) {
    for (int column = 0; column < ScreenColumns; ++column) {
      int offset = (row * ScreenColumns + column) * 2;
      uint8_t ch = Video.Memory[offset];
      uint8_t attribute = Video.Memory[offset + 1];
      if (Terminal.Valid && Terminal.Cells[offset] == ch && Terminal.Cells[offset + 1] == attribute) continue;
      if (column != nextColumn || row != nextRow) out += MoveSequence(column, row);
      if (attribute != lastAttribute) out += ColourSequence(attribute);
      lastAttribute = attribute;
      out += Cp437ToUtf8(ch);
      Terminal.Cells[offset] = ch;
      Terminal.Cells[offset + 1] = attribute;
      nextColumn = column + 1;
      nextRow = row;
      // The terminal's own wrap at the right edge is not relied upon.
      if (nextColumn == ScreenColumns) nextColumn = -1;
    }
  }
  Terminal.Valid = true;
  return out;
}

void LeaveTerminal() {
  if (!Terminal.Shown || Terminal.Suspended) return;
  VideoFlush();
  WriteOut(BelowTheScreen());
}

uint8_t StatusPortIn(uint16_t) { return ReadVideoStatusPort(); }
void StatusPortOut(uint16_t, uint8_t) {}

void AttachStatusPort() {
  if (Terminal.PortAttached) return;
  Terminal.PortAttached = true;
  AttachPortDevice(CgaStatusPort, CgaStatusPort, StatusPortIn, StatusPortOut);
}

void AtProgramEnd() {
  LeaveTerminal();
  VideoDumpScreen();
}

}  // namespace

void VideoOpen() {
  if (Terminal.Opened) return;
  Terminal.Opened = true;
  AttachStatusPort();
  Terminal.Shown = isatty(STDOUT_FILENO) == 1;
  if (!Terminal.ExitHookAdded) {
    Terminal.ExitHookAdded = true;
    DosAddExitHandler(AtProgramEnd);
  }
}

void VideoFlush() {
  if (!Video.Changed) return;
  Video.Changed = false;
  if (!Terminal.Shown || Terminal.Suspended) {
    Video.PendingBeeps = 0;
    return;
  }
  std::string out = DrawChangedCells();
  out += "\x1b[0m" + MoveSequence(Video.CursorColumn, Video.CursorRow);
  for (; Video.PendingBeeps > 0; --Video.PendingBeeps) out += '\a';
  WriteOut(out);
}

void VideoSuspend() {
  KeyboardSuspend();
  if (Terminal.Shown && !Terminal.Suspended) {
    VideoFlush();
    WriteOut("\x1b[0m\x1b[2J\x1b[H");
  }
  Terminal.Suspended = true;
}

void VideoResume() {
  KeyboardResume();
  Terminal.Suspended = false;
  Terminal.Valid = false;
  Video.Changed = true;
  VideoFlush();
}

void VideoWriteNote(const std::string& text) {
  const bool overScreen = Terminal.Shown && !Terminal.Suspended && Terminal.Valid;
  if (overScreen) WriteOut(BelowTheScreen());
  WriteAllTo(STDERR_FILENO, text);
  if (!overScreen) return;
  Terminal.Valid = false;
  Video.Changed = true;
  VideoFlush();
}

void VideoDumpScreen() {
  const char* name = std::getenv("NORDA_SCREEN");
  if (name == nullptr || *name == '\0') return;
  std::FILE* file = std::fopen(name, "wbe");
  if (file == nullptr) return;
  std::string text = ScreenText();
  std::fwrite(text.data(), 1, text.size(), file);
  std::fclose(file);
}

void VideoReset() {
  VideoResetMachine();
  AttachStatusPort();
  bool hookAdded = Terminal.ExitHookAdded;
  Terminal = TerminalScreen{};
  Terminal.Opened = true;  // tests never draw on the terminal
  Terminal.ExitHookAdded = hookAdded;
  Terminal.PortAttached = true;
}

// The PC text screen: 80 x 25 cells of video memory, the BIOS video-mode
// byte, the CGA status port, and the BIOS console that writes at the cursor
// inside a text window. The screen is shown on the sysop's terminal when
// standard output is one, and written to the file NORDA_SCREEN names when
// the program ends.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

constexpr int ScreenColumns = 80;
constexpr int ScreenRows = 25;
constexpr int VideoMemoryBytes = ScreenColumns * ScreenRows * 2;  // 4000
constexpr uint16_t ColourVideoSegment = 0xB800;
constexpr uint16_t MonoVideoSegment = 0xB000;
constexpr uint8_t MonoVideoMode = 7;        // BIOS video-mode byte of the monochrome adapter
constexpr uint16_t CgaStatusPort = 0x3DA;
constexpr uint8_t RetraceBit = 0x01;        // bit 0 of port 3DAh: horizontal retrace
constexpr uint8_t DefaultTextAttribute = 0x07;

// The machine's screen. One instance: there is one display adapter.
struct VideoState {
  uint8_t Memory[VideoMemoryBytes] = {};  // cell = character byte, then attribute byte
  uint8_t Mode = 3;                       // BIOS video-mode byte (0040:0049); 3 = 80x25 colour
  int CursorColumn = 0;                   // 0..79, screen position
  int CursorRow = 0;                      // 0..24
  int WindowLeft = 0;                     // text window, screen positions, inclusive
  int WindowTop = 0;
  int WindowRight = ScreenColumns - 1;
  int WindowBottom = ScreenRows - 1;
  uint8_t TextAttribute = DefaultTextAttribute;  // attribute of console writes
  uint8_t StatusPort = 0;                 // last value read from port 3DAh
  int PendingBeeps = 0;                   // BEL written, not yet sounded on the terminal
  bool Changed = false;                   // cells or cursor changed since the last flush
};
extern VideoState Video;

// ---------------------------------------------------------------- memory, ports

// B000h when the video-mode byte is 7, otherwise B800h.
uint16_t VideoSegment();

// A byte of video memory at segment:offset. Only the segment of the adapter
// in use holds memory: other segments read FFh and ignore writes, as do
// offsets past the 4000 bytes of the screen.
void VideoPoke(uint16_t segment, uint16_t offset, uint8_t value);
uint8_t VideoPeek(uint16_t segment, uint16_t offset);

// Port 3DAh: each read flips the retrace bit, so a wait for its edges ends.
// The adapter answers it on the machine's port bus (PortIn) from VideoOpen
// or VideoReset on.
uint8_t ReadVideoStatusPort();

// ---------------------------------------------------------------- console

// The text window, 1-based screen columns and rows, as the CRT unit's Window;
// an impossible window is ignored. The cursor goes to its top left.
void ConsoleWindow(int left, int top, int right, int bottom);

// BIOS teletype at the cursor with TextAttribute: BEL beeps, BS moves left
// (not past the window's left edge), CR to the left edge, LF one row down;
// other bytes become cells. The window scrolls up at its bottom.
void ConsoleWrite(uint8_t ch);
// The same for each byte of a text, runs of plain cells written in one go.
void ConsoleWriteText(std::string_view text);

void ConsoleScrollUp();      // window rows up by one, a blank bottom row
void ConsoleClearWindow();   // blanks with TextAttribute, cursor to the top left
void ConsoleClearToEol();    // from the cursor to the window's right edge

// Cursor positions relative to the window, 1-based; a position outside the
// window is ignored.
void ConsoleGotoXY(int column, int row);
int ConsoleWhereX();
int ConsoleWhereY();

// ---------------------------------------------------------------- whole screen

// The screen, cursor and window, kept while an outside program owns them.
struct ScreenCopy {
  VideoState State;
};
ScreenCopy SaveScreen();
void RestoreScreen(const ScreenCopy& copy);

// The characters of a row (0..24) as 80 bytes in the PC character set.
std::string ScreenRowBytes(int row);
// A row as UTF-8 text, trailing blanks removed.
std::string ScreenRowText(int row);
// The 25 rows as UTF-8 lines, each ended by LF.
std::string ScreenText();

// ---------------------------------------------------------------- the sysop's side

// Decides once whether the screen is shown on the terminal (standard output
// is one) and hooks the terminal restore and the NORDA_SCREEN dump into the
// program's exit handlers.
void VideoOpen();

// Draws the cells and cursor changed since the last flush on the terminal.
void VideoFlush();

// Gives the sysop's terminal (screen and keyboard, in its own mode) to an
// outside program and takes it back: the screen is drawn again in full after
// the resume.
void VideoSuspend();
void VideoResume();

// A note for the sysop on standard error, on a line of its own. While the
// screen is shown on the terminal, the note starts on a fresh line below it
// and the screen is drawn again after it, so that neither covers the other.
void VideoWriteNote(const std::string& text);

// Writes ScreenText to the file named by NORDA_SCREEN, if set.
void VideoDumpScreen();

// For tests: the screen as after power-on, never shown on the terminal.
void VideoReset();

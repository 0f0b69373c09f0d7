// The BIOS console: teletype writes at the cursor with the current attribute
// inside the text window, scrolling, clearing and cursor moves.
#include "platform/video/video.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

namespace {

void PutCell(int column, int row, uint8_t ch, uint8_t attribute) {
  int offset = (row * ScreenColumns + column) * 2;
  Video.Memory[offset] = ch;
  Video.Memory[offset + 1] = attribute;
  Video.Changed = true;
}

// Four cells at a time as one eight-byte copy, the rest one by one: every
// line of a long listing blanks the row it scrolls in.
void BlankRow(int row, int fromColumn) {
  uint8_t attribute = Video.TextAttribute;
  const uint8_t blanks[8] = {' ', attribute, ' ', attribute, ' ', attribute, ' ', attribute};
  int right = Video.WindowRight;
  uint8_t* cell = Video.Memory + (row * ScreenColumns + fromColumn) * 2;
  int column = fromColumn;
  for (; column + 3 <= right; column += 4, cell += 8) memcpy(cell, blanks, 8);
  for (; column <= right; ++column, cell += 2) memcpy(cell, blanks, 2);
  if (fromColumn <= right) Video.Changed = true;
}

// The bytes the teletype acts on instead of showing them: bell, backspace,
// line feed and carriage return, as bits of one mask.
constexpr uint8_t HighestTeletypeControl = 0x0D;
constexpr uint32_t TeletypeControls = 1u << 0x07 | 1u << 0x08 | 1u << 0x0A | 1u << 0x0D;
bool IsTeletypeControl(uint8_t ch) {
  return ch <= HighestTeletypeControl && (TeletypeControls >> ch & 1u);
}

// Whether all of eight bytes are above every teletype control: a byte below
// n exists in x exactly when (x - n per byte) & ~x has a byte's top bit set.
bool EightAboveControls(const char* bytes) {
  constexpr uint64_t EachByte = 0x0101010101010101u;
  uint64_t eight;
  memcpy(&eight, bytes, 8);
  return ((eight - EachByte * (HighestTeletypeControl + 1)) & ~eight & EachByte * 0x80) == 0;
}

// Cells for the plain bytes from next up to limit or the first teletype
// control, eight at a time where none of the eight can be one. Returns
// where the run ended.
const char* PutPlainCells(const char* next, const char* limit, uint8_t* cell, uint8_t attribute) {
  for (;;) {
    for (; limit - next >= 8 && EightAboveControls(next); next += 8, cell += 16) {
#pragma GCC unroll 8
      for (int k = 0; k < 8; ++k) {
        cell[2 * k] = static_cast<uint8_t>(next[k]);
        cell[2 * k + 1] = attribute;
      }
    }
    if (next == limit || IsTeletypeControl(static_cast<uint8_t>(*next))) return next;
    cell[0] = static_cast<uint8_t>(*next++);
    cell[1] = attribute;
    cell += 2;
  }
}

void LineFeed() {
  if (Video.CursorRow < Video.WindowBottom) {
    ++Video.CursorRow;
  } else {
    ConsoleScrollUp();
  }
}

}  // namespace

void ConsoleWindow(int left, int top, int right, int bottom) {
  if (left < 1 || top < 1 || right > ScreenColumns || bottom > ScreenRows) return;
  if (left > right || top > bottom) return;
  Video.WindowLeft = left - 1;
  Video.WindowTop = top - 1;
  Video.WindowRight = right - 1;
  Video.WindowBottom = bottom - 1;
  Video.CursorColumn = Video.WindowLeft;
  Video.CursorRow = Video.WindowTop;
  Video.Changed = true;
}

void ConsoleWrite(uint8_t ch) {
  // A cursor left outside the window (a window made smaller) comes back in.
  if (Video.CursorRow > Video.WindowBottom) Video.CursorRow = Video.WindowBottom;
  if (Video.CursorRow < Video.WindowTop) Video.CursorRow = Video.WindowTop;
  switch (ch) {
    case 0x07:
      ++Video.PendingBeeps;
      Video.Changed = true;
      return;
    case 0x08:
      if (Video.CursorColumn > Video.WindowLeft) --Video.CursorColumn;
      break;
    case 0x0D:
      Video.CursorColumn = Video.WindowLeft;
      break;
    case 0x0A:
      LineFeed();
      break;
    default:
      PutCell(Video.CursorColumn, Video.CursorRow, ch, Video.TextAttribute);
      if (++Video.CursorColumn > Video.WindowRight) {
        Video.CursorColumn = Video.WindowLeft;
        LineFeed();
      }
      break;
  }
  Video.Changed = true;
}

void ConsoleWriteText(std::string_view text) {
  size_t i = 0;
  while (i < text.size()) {
    uint8_t ch = static_cast<uint8_t>(text[i++]);
    ConsoleWrite(ch);
    if (IsTeletypeControl(ch)) continue;
    // The rest of a run of plain bytes: cells to the window's right edge,
    // where ConsoleWrite takes over again to wrap.
    // Through locals, as a store to a cell could otherwise be the cursor.
    int column = Video.CursorColumn;
    size_t room = column < Video.WindowRight ? size_t(Video.WindowRight - column) : 0;
    const char* start = text.data() + i;
    const char* limit = start + std::min(room, text.size() - i);
    uint8_t* cell = Video.Memory + (Video.CursorRow * ScreenColumns + column) * 2;
    const char* next = PutPlainCells(start, limit, cell, Video.TextAttribute);
    Video.CursorColumn = column + int(next - start);
    i = size_t(next - text.data());
  }
}

// Each row's part inside the window moves up in one copy, a window as wide
// as the screen in a single one: a scroll comes with every line a long
// listing prints.
void ConsoleScrollUp() {
  size_t width = size_t(Video.WindowRight - Video.WindowLeft + 1) * 2;
  int rows = Video.WindowBottom - Video.WindowTop;
  if (width == ScreenColumns * 2) {
    width *= size_t(rows);
    rows = 1;
  }
  for (int row = Video.WindowTop; row < Video.WindowTop + rows; ++row) {
    int to = (row * ScreenColumns + Video.WindowLeft) * 2;
    memmove(Video.Memory + to, Video.Memory + to + ScreenColumns * 2, width);
  }
  BlankRow(Video.WindowBottom, Video.WindowLeft);
}

void ConsoleClearWindow() {
  for (int row = Video.WindowTop; row <= Video.WindowBottom; ++row) BlankRow(row, Video.WindowLeft);
  Video.CursorColumn = Video.WindowLeft;
  Video.CursorRow = Video.WindowTop;
}

void ConsoleClearToEol() { BlankRow(Video.CursorRow, Video.CursorColumn); }

void ConsoleGotoXY(int column, int row) {
  int x = Video.WindowLeft + column - 1;
  int y = Video.WindowTop + row - 1;
  if (column < 1 || row < 1 || x > Video.WindowRight || y > Video.WindowBottom) return;
  Video.CursorColumn = x;
  Video.CursorRow = y;
  Video.Changed = true;
}

int ConsoleWhereX() { return Video.CursorColumn - Video.WindowLeft + 1; }
int ConsoleWhereY() { return Video.CursorRow - Video.WindowTop + 1; }

// Video memory, the video-mode byte and the CGA status port; whole-screen
// copies and the rows as text.
#include "platform/video/cp437.h"
#include "platform/video/video.h"

namespace {

// Blank cells in light grey on black, as after a mode set.
VideoState PowerOnVideo() {
  VideoState state;
  for (int offset = 0; offset < VideoMemoryBytes; offset += 2) {
    state.Memory[offset] = ' ';
    state.Memory[offset + 1] = DefaultTextAttribute;
  }
  return state;
}

}  // namespace

VideoState Video = PowerOnVideo();

void VideoResetMachine() { Video = PowerOnVideo(); }

uint16_t VideoSegment() { return Video.Mode == MonoVideoMode ? MonoVideoSegment : ColourVideoSegment; }

void VideoPoke(uint16_t segment, uint16_t offset, uint8_t value) {
  // Offset 3999 is the last byte held; 4000 and up are dropped rather than wrapped to the start.
  // The segment must match exactly, so B801h is refused although it would overlap B800h on a PC.
  if (segment != VideoSegment() || offset >= VideoMemoryBytes) return;
  // Rewriting a cell with what it already holds leaves Changed alone, so VideoFlush has nothing to
  // compare or draw.
  if (Video.Memory[offset] == value) return;
  Video.Memory[offset] = value;
  Video.Changed = true;
}

uint8_t VideoPeek(uint16_t segment, uint16_t offset) {
  if (segment != VideoSegment() || offset >= VideoMemoryBytes) return 0xFF;
  return Video.Memory[offset];
}

uint8_t ReadVideoStatusPort() {
  Video.StatusPort ^= RetraceBit;
  return Video.StatusPort;
}

ScreenCopy SaveScreen() { return ScreenCopy{Video}; }

void RestoreScreen(const ScreenCopy& copy) {
  // Beeps are sounds still owed, not part of the picture: the current count is kept so that the
  // copy neither repeats old ones nor loses new ones.
  int beeps = Video.PendingBeeps;
  Video = copy.State;
  Video.PendingBeeps = beeps;
  // The copied flag may be false while the terminal shows something else, and VideoFlush would
  // then skip the redraw.
  Video.Changed = true;
}

std::string ScreenRowBytes(int row) {
  std::string bytes;
  if (row < 0 || row >= ScreenRows) return bytes;
  for (int column = 0; column < ScreenColumns; ++column) {
    bytes += static_cast<char>(Video.Memory[(row * ScreenColumns + column) * 2]);
  }
  return bytes;
}

std::string ScreenRowText(int row) {
  std::string bytes = ScreenRowBytes(row);
  // Trimming comes before the conversion, while one byte is still one cell.
  size_t end = bytes.size();
  while (end > 0 && (bytes[end - 1] == ' ' || bytes[end - 1] == '\0')) --end;
  std::string text;
  for (size_t i = 0; i < end; ++i) text += Cp437ToUtf8(static_cast<uint8_t>(bytes[i]));
  return text;
}

std::string ScreenText() {
  std::string text;
  for (int row = 0; row < ScreenRows; ++row) text += ScreenRowText(row) + "\n";
  return text;
}

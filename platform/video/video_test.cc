// Video memory and its segments, the status port, the BIOS console in a
// window, the code page and the screen dump.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <fstream>
#include <sstream>

#include "platform/video/cp437.h"
#include "platform/video/video.h"

namespace {

// Drives the one global screen through its public calls and checks cells, cursor and text, mostly
// through ScreenRowText, which drops trailing blanks. As that screen is shared, VideoReset runs
// before and after each test, so mode, window, attribute and cursor don't leak from one to the
// next; it also keeps the tests from drawing on the terminal. Window calls count from 1, while row
// arguments and the fields of Video count from 0.
class VideoTest : public ::testing::Test {
 protected:
  void SetUp() override { VideoReset(); }
  void TearDown() override { VideoReset(); }
};

TEST_F(VideoTest, OnlyTheAdapterSegmentHoldsMemory) {
  EXPECT_EQ(VideoSegment(), ColourVideoSegment);
  VideoPoke(ColourVideoSegment, 0, 'A');
  VideoPoke(MonoVideoSegment, 2, 'B');
  VideoPoke(ColourVideoSegment, VideoMemoryBytes, 'C');
  EXPECT_EQ(ScreenRowBytes(0).substr(0, 2), "A ");
  EXPECT_EQ(VideoPeek(ColourVideoSegment, VideoMemoryBytes), 0xFF);
  Video.Mode = MonoVideoMode;
  EXPECT_EQ(VideoSegment(), MonoVideoSegment);
  // The mode byte only changes the segment that reaches the memory: the cell written at B800h is
  // still there at B000h.
  EXPECT_EQ(VideoPeek(MonoVideoSegment, 0), 'A');
  EXPECT_EQ(VideoPeek(ColourVideoSegment, 0), 0xFF);
}

TEST_F(VideoTest, StatusPortAlternatesTheRetraceBit) {
  uint8_t first = ReadVideoStatusPort() & RetraceBit;
  uint8_t second = ReadVideoStatusPort() & RetraceBit;
  EXPECT_NE(first, second);
}

TEST_F(VideoTest, ConsoleWritesWrapsAndScrollsInsideTheWindow) {
  ConsoleWindow(1, 1, 80, 24);
  Video.TextAttribute = 0x1E;
  ConsoleWriteText("top\r\n");
  ConsoleGotoXY(79, 24);
  ConsoleWriteText("XYZ");  // X Y end row 24, Z wraps and scrolls
  EXPECT_EQ(ScreenRowText(0), "");
  EXPECT_EQ(ScreenRowText(22).substr(78), "XY");
  EXPECT_EQ(ScreenRowText(23), "Z");
  EXPECT_EQ(ScreenRowText(24), "");  // row 25 is outside the window
  EXPECT_EQ(Video.Memory[(23 * 80) * 2 + 1], 0x1E);
  EXPECT_EQ(ConsoleWhereX(), 2);
  EXPECT_EQ(ConsoleWhereY(), 24);
}

// Runs of plain bytes are written several cells at a time: the screen and
// cursor must come out as the teletype leaves them byte by byte, whatever
// the window and wherever the controls fall in the run.
TEST_F(VideoTest, ATextLeavesTheScreenAsItsBytesOneByOne) {
  std::string plain;
  // The bytes run from 0Eh to FFh (0Eh + 241) and start again, so none of them is a teletype
  // control.
  for (int i = 0; i < 300; ++i) plain += char(0x0E + i % 0xF2);
  // The second text holds 09h, 0Bh and 0Ch, which become cells but fail the eight-at-a-time check.
  // The third window is 13 columns wide, so a full row from its left edge takes one byte through
  // ConsoleWrite, 11 as a run and the last through ConsoleWrite, which wraps.
  struct Case {
    int Left, Top, Right, Bottom;
    std::string Text;
  } cases[] = {
      {1, 1, 80, 24, plain},
      {1, 1, 80, 24, "0123456\r\n0123456789abcdef\a\bx\x01\x09\x0B\x0C\x0E tail"},
      {5, 3, 17, 6, plain + "\r\n" + plain.substr(0, 13) + "\n" + plain.substr(7, 9)},
      {1, 1, 80, 24, std::string(7, 'a') + "\r" + std::string(8, 'b') + "\x07" + std::string(81, 'c')},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "window " << c.Left << "," << c.Top << " text " << c.Text.size());
    VideoReset();
    ConsoleWindow(c.Left, c.Top, c.Right, c.Bottom);
    Video.TextAttribute = 0x1E;
    for (char ch : c.Text) ConsoleWrite(static_cast<uint8_t>(ch));
    // A full copy, since the reset below clears Video for the second pass.
    VideoState oneByOne = Video;
    VideoReset();
    ConsoleWindow(c.Left, c.Top, c.Right, c.Bottom);
    Video.TextAttribute = 0x1E;
    ConsoleWriteText(c.Text);
    // The whole memory is compared, so attributes and cells outside the window count too.
    EXPECT_EQ(std::string(Video.Memory, Video.Memory + VideoMemoryBytes),
              std::string(oneByOne.Memory, oneByOne.Memory + VideoMemoryBytes));
    EXPECT_EQ(Video.CursorColumn, oneByOne.CursorColumn);
    EXPECT_EQ(Video.CursorRow, oneByOne.CursorRow);
    EXPECT_EQ(Video.PendingBeeps, oneByOne.PendingBeeps);
  }
}

TEST_F(VideoTest, BackspaceStopsAtTheLeftEdge) {
  ConsoleWindow(11, 3, 40, 10);
  // The first two backspaces find the cursor at the left edge and do nothing. The third steps back
  // over A without erasing it, and B then takes its cell.
  ConsoleWriteText("\b\bA\bB");
  EXPECT_EQ(ConsoleWhereX(), 2);
  EXPECT_EQ(ScreenRowText(2), std::string(10, ' ') + "B");
  ConsoleGotoXY(31, 1);  // outside the 30 columns: ignored
  EXPECT_EQ(ConsoleWhereX(), 2);
}

TEST_F(VideoTest, ClearToEndOfLineAndWindow) {
  ConsoleWindow(1, 1, 80, 24);
  ConsoleWriteText("ABCDEF");
  ConsoleGotoXY(3, 1);
  ConsoleClearToEol();
  // The cell under the cursor is cleared too, so C goes along with DEF.
  EXPECT_EQ(ScreenRowText(0), "AB");
  ConsoleClearWindow();
  EXPECT_EQ(ScreenRowText(0), "");
  EXPECT_EQ(ConsoleWhereX(), 1);
}

TEST_F(VideoTest, SaveAndRestoreTheWholeScreen) {
  ConsoleWriteText("kept");
  ScreenCopy copy = SaveScreen();
  ConsoleClearWindow();
  ConsoleWriteText("other");
  RestoreScreen(copy);
  EXPECT_EQ(ScreenRowText(0), "kept");
  // The cursor comes back with the cells: after four characters it is in column 5, where "other"
  // had left it in 6.
  EXPECT_EQ(ConsoleWhereX(), 5);
}

TEST_F(VideoTest, CodePage437AsUtf8) {
  EXPECT_EQ(Cp437ToUtf8('A'), "A");
  EXPECT_EQ(Cp437ToUtf8(0x00), " ");
  EXPECT_EQ(Cp437ToUtf8(0xB3), "\u2502");
  EXPECT_EQ(Cp437ToUtf8(0xC4), "\u2500");
  EXPECT_EQ(Cp437ToUtf8(0x80), "\u00C7");
  EXPECT_EQ(Cp437ToUtf8(0x01), "\u263A");
  EXPECT_EQ(Cp437ToUtf8(0x7F), "\u2302");
  EXPECT_EQ(Cp437ToUtf8(0xFF), "\u00A0");
}

TEST_F(VideoTest, ScreenDumpHasTwentyFiveUtf8Rows) {
  char name[] = "/tmp/norda_screen_XXXXXX";
  int fd = mkstemp(name);
  ASSERT_GE(fd, 0);
  // Only the name is needed, as VideoDumpScreen opens the file itself and truncates it.
  close(fd);
  setenv("NORDA_SCREEN", name, 1);
  ConsoleWriteText("hello \xC4\xC4");
  // A row takes 160 bytes, so this is the first character of the last row, put there without
  // moving the cursor.
  VideoPoke(ColourVideoSegment, 24 * 160, 0xB3);
  VideoDumpScreen();
  unsetenv("NORDA_SCREEN");
  std::ifstream file(name);
  std::stringstream text;
  text << file.rdbuf();
  // Rows 1 to 23 are blank and shrink to a bare LF each; with the LFs of the first and last rows
  // that makes 25.
  std::string expected = "hello \u2500\u2500\n" + std::string(23, '\n') + "\u2502\n";
  EXPECT_EQ(text.str(), expected);
  unlink(name);
}

}  // namespace

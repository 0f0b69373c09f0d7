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

TEST_F(VideoTest, BackspaceStopsAtTheLeftEdge) {
  ConsoleWindow(11, 3, 40, 10);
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
  close(fd);
  setenv("NORDA_SCREEN", name, 1);
  ConsoleWriteText("hello \xC4\xC4");
  VideoPoke(ColourVideoSegment, 24 * 160, 0xB3);
  VideoDumpScreen();
  unsetenv("NORDA_SCREEN");
  std::ifstream file(name);
  std::stringstream text;
  text << file.rdbuf();
  std::string expected = "hello \u2500\u2500\n" + std::string(23, '\n') + "\u2502\n";
  EXPECT_EQ(text.str(), expected);
  unlink(name);
}

}  // namespace

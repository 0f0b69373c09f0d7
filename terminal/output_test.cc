// The local ANSI interpreter, the status line, the spinner and the shared
// escape strings.
#include <gtest/gtest.h>

#include "terminal/terminal_test_fixture.h"

namespace {

// Text goes through ShowLocal, Print, PutChar or WriteStatus, and the tests read back the screen
// cells, the cursor and the attribute, and with an open line also the bytes sent on port 1.
// ShowLocal carries its colours, an unfinished sequence and running music from one call to the
// next in LocalScreen, so cases that share a test reset that state first. Cursor positions count
// from 1, but Row, CellChar and CellAttribute count from 0, which makes the status line row 24
// there.
class OutputTest : public TerminalTest {};

struct AnsiCase {
  const char* Name;
  std::string Text;
  int Column;           // cursor after the text, 1-based
  int Row;
  std::string Row0;     // row 1 of the screen, trailing blanks removed
  uint8_t Attribute;    // LocalAttribute after the text
};

TEST_F(OutputTest, InterpreterMovesColoursAndClears) {
  const std::string esc = "\x1b";
  // The attribute is the foreground, plus 8 for bold, 16 times the background and 0x80 for blink.
  // For 1;33;44 that is 6 + 8 + 16 = 0x1E, since ANSI 33 is PC colour 6 and 44 is background 1. A
  // part that is no number reads as 0 and resets, so "x;34" drops the bold and ends at 1. The huge
  // counts check that the sum is made in 64 bits before clamping: up by -2147483648 from row 5
  // moves down and stops at row 24.
  const AnsiCase cases[] = {
      {"plain text", "AB", 3, 1, "AB", 0x07},
      {"bold brown on blue", esc + "[1;33;44mX", 2, 1, "X", 0x1E},
      {"empty m resets", esc + "[1;31m" + esc + "[mX", 2, 1, "X", 0x07},
      {"zero m resets", esc + "[1;5;32;41m" + esc + "[0m", 1, 1, "", 0x07},
      {"blink and bold", esc + "[5;1m", 1, 1, "", 0x8F},
      {"non-numeric part resets", esc + "[1;33m" + esc + "[x;34m", 1, 1, "", 0x01},
      {"unknown number ignored", esc + "[1;99;36m", 1, 1, "", 0x0B},
      {"down stops at row 24", esc + "[22;1H" + esc + "[5B", 1, 24, "", 0x07},
      {"left stops at column 1", esc + "[1;3H" + esc + "[10D", 1, 1, "", 0x07},
      {"up by one without a number", esc + "[3;7H" + esc + "[A", 7, 2, "", 0x07},
      {"up stops at row 1", esc + "[2;1H" + esc + "[9A", 1, 1, "", 0x07},
      {"right stops at column 80", esc + "[1;75H" + esc + "[20C", 80, 1, "", 0x07},
      {"right by one for text", esc + "[5;5H" + esc + "[zC", 6, 5, "", 0x07},
      {"down by the largest count", esc + "[5;5H" + esc + "[2147483647B", 5, 24, "", 0x07},
      {"right by the largest count", esc + "[5;5H" + esc + "[2147483647C", 80, 5, "", 0x07},
      {"up by the most negative count", esc + "[5;5H" + esc + "[-2147483648A", 5, 24, "", 0x07},
      {"left by the most negative count", esc + "[5;5H" + esc + "[-2147483648D", 80, 5, "", 0x07},
      {"home", esc + "[5;5H" + esc + "[H", 1, 1, "", 0x07},
      {"row alone", esc + "[7H", 1, 7, "", 0x07},
      {"row 0 counts as 1", esc + "[0;10H", 10, 1, "", 0x07},
      {"row outside stays", esc + "[5;5H" + esc + "[30;1H", 5, 5, "", 0x07},
      {"column outside stays", esc + "[5;5H" + esc + "[1;81H", 5, 5, "", 0x07},
      {"save and restore", esc + "[3;4H" + esc + "[s" + esc + "[10;10H" + esc + "[u", 4, 3, "", 0x07},
      {"J without 2 does nothing", "AB" + esc + "[J", 3, 1, "AB", 0x07},
      {"2J clears and homes", "AB" + esc + "[2J", 1, 1, "", 0x07},
      {"form feed clears", "AB\fC", 2, 1, "C", 0x07},
      {"K clears to the end", "ABCD" + esc + "[1;2H" + esc + "[K", 2, 1, "A", 0x07},
      {"music to Ctrl-N", "A" + esc + "[MFGA\x0e" + "B", 8, 1, "AmusicB", 0x07},
      {"music to the end", "A" + esc + "[MCDEFG", 7, 1, "Amusic", 0x07},
      {"Ctrl-N alone drops", "A" + esc + "\x0e" + "B", 3, 1, "AB", 0x07},
      {"ESC last", "AB" + esc, 3, 1, "AB", 0x07},
      {"unfinished sequence", "AB" + esc + "[1;3", 3, 1, "AB", 0x07},
      {"BS and CR LF", "AB\bC\r\nD", 2, 2, "AC", 0x07},
  };
  for (const AnsiCase& c : cases) {
    SCOPED_TRACE(c.Name);
    // Without the reset, the music or unfinished sequence that some cases leave open would swallow
    // or alter the text of the next one.
    ResetTerminalState();
    InitLocalScreen();
    ShowLocal(c.Text);
    EXPECT_EQ(ConsoleWhereX(), c.Column);
    EXPECT_EQ(ConsoleWhereY(), c.Row);
    EXPECT_EQ(Row(0), c.Row0);
    EXPECT_EQ(LocalScreen.Attribute, c.Attribute);
  }
}

TEST_F(OutputTest, TextTakesTheLocalAttribute) {
  // A colour change affects only what is written after it, so X keeps its bold brown on blue.
  ShowLocal("\x1b[1;33;44mX\x1b[0mY");
  EXPECT_EQ(CellAttribute(0, 0), 0x1E);
  EXPECT_EQ(CellAttribute(1, 0), 0x07);
}

TEST_F(OutputTest, InterpreterStopsAtTheEndOfTheText) {
  // The bytes after the text's end would finish the sequence and show "X".
  const char buffer[] = "AB\x1b[1;31mX";
  // Seven bytes end after the 3 of "1;3", so the sequence waits in PendingSequence, with no colour
  // applied and none of it shown.
  ShowLocal(std::string(buffer, 7));
  EXPECT_EQ(Row(0), "AB");
  EXPECT_EQ(LocalScreen.Attribute, 0x07);
}

// A display file printed in pieces: wherever the pieces split a sequence or
// the music, the local screen ends as it does when the text comes whole.
TEST_F(OutputTest, SequencesSplitAcrossPrintsActAsWhole) {
  const std::string esc = "\x1b";
  const std::string text = "A" + esc + "[1;33;44mB" + esc + "[3;7H" + esc + "[sC" + esc + "[10;10H" +
                           esc + "[uD" + esc + "[MFGA\x0e" + "E" + esc + "[2C" + esc + "[0mF\bG" +
                           esc + "[5;1m" + esc + "[K" + esc + "\x0e" + "H";
  // The status line is left out of the comparison because Print also calls WatchLine, which writes
  // its fields there.
  auto screen = [] {  // the text window's cells, the cursor and the attribute
    return std::string(reinterpret_cast<const char*>(Video.Memory), StatusLineRow * ScreenColumns * 2) + "@" +
           std::to_string(ConsoleWhereX()) + "," + std::to_string(ConsoleWhereY()) + "/" +
           std::to_string(LocalScreen.Attribute);
  };
  // InitLocalScreen comes last, as it opens the video again and draws on the screen that the
  // resets leave.
  auto fresh = [] {
    ResetTerminalState();
    VideoReset();
    InitLocalScreen();
  };
  fresh();
  Print(text);
  const std::string whole = screen();
  // If the reference screen lacked the music mark, the comparisons below would agree without
  // testing the music.
  ASSERT_TRUE(ScreenShows("music"));
  // Both pieces hold at least one byte, and each place where the text can be cut is tried,
  // including inside the music and right after an ESC.
  for (size_t split = 1; split < text.size(); ++split) {
    SCOPED_TRACE(split);
    fresh();
    Print(text.substr(0, split));
    Print(text.substr(split));
    EXPECT_EQ(screen(), whole);
  }
  fresh();
  // Here a sequence has to survive many calls, with PendingSequence growing by one byte each time
  // until the final letter comes.
  for (char ch : text) Print(std::string(1, ch));
  EXPECT_EQ(screen(), whole) << "a byte at a time";
}

TEST_F(OutputTest, WindowScrollsAboveTheStatusLine) {
  for (int line = 1; line <= 24; ++line) ShowLocal("line " + std::to_string(line) + "\r\n");
  EXPECT_EQ(Row(0), "line 2");
  EXPECT_EQ(Row(22), "line 24");
  EXPECT_EQ(Row(23), "");
  EXPECT_EQ(ScreenRowBytes(24), StatusFrame());
  EXPECT_EQ(ConsoleWhereY(), 24);
}

// The bell takes no cell and does not move the cursor, so B lands right beside A.
TEST_F(OutputTest, BellBeepsWithoutACell) {
  ShowLocal("A\aB");
  EXPECT_EQ(Row(0), "AB");
}

TEST_F(OutputTest, StatusFrameOnRow25) {
  std::string frame = StatusFrame();
  ASSERT_EQ(frame.size(), 80u);
  for (int column = 0; column < 80; ++column) {
    SCOPED_TRACE(column);
    bool bar = column == 37 || column == 41 || column == 48 || column == 59 || column == 62 || column == 72;
    EXPECT_EQ(CellChar(column, 24), bar ? 0xB3 : ' ');
    EXPECT_EQ(CellAttribute(column, 24), StatusAttribute);
  }
  // The frame is poked straight into video memory, so the cursor stays at home.
  EXPECT_EQ(ConsoleWhereX(), 1);
  EXPECT_EQ(ConsoleWhereY(), 1);
}

TEST_F(OutputTest, StatusFieldsKeepToTheirCells) {
  // The caller field is cut to 36 characters from column 1, so it ends just before the bar at
  // column 37.
  ShowStatusCaller("JOHN DOE~Springfield and a long rest of it");
  ShowStatusLevel('A');
  ShowStatusSwap("512K EMS");
  Session.LocalMode = true;
  ShowStatusSpeed();
  std::string row = ScreenRowBytes(24);
  EXPECT_EQ(row.substr(0, 38), " JOHN DOE~Springfield and a long rest\xB3");
  EXPECT_EQ(row.substr(38, 4), " A \xB3");
  EXPECT_EQ(row.substr(49, 11), " 512K EMS \xB3");
  EXPECT_EQ(row.substr(63, 10), "  LOCAL  \xB3");

  Session.LocalMode = false;
  // The last two digits of each speed are dropped, so 14400 and 38400 show as 144:384. The seven
  // cells from column 64 also cover the five that LOCAL used.
  Session.ConnectSpeedText = "14400";
  Session.PortSpeedText = "38400";
  ShowStatusSpeed();
  EXPECT_EQ(ScreenRowBytes(24).substr(63, 10), " 144:384 \xB3");
  EXPECT_EQ(SpeedFieldText("2400", "2400"), "  24:24");
}

TEST_F(OutputTest, WriteStatusLeavesCursorAndAttributeAlone) {
  ShowLocal("\x1b[1;31m\x1b[3;5H");
  WriteStatus(60, 24, StatusAttribute, "SD");
  // A goes to offset (24 * 80 + 78) * 2 = 3996 and B to 3998; the other four letters are dropped
  // instead of being written past the end.
  WriteStatus(78, 24, 0x4F, "ABCDEF");  // runs off the end of video memory
  EXPECT_EQ(ConsoleWhereX(), 5);
  EXPECT_EQ(ConsoleWhereY(), 3);
  EXPECT_EQ(LocalScreen.Attribute, 0x0C);
  EXPECT_EQ(ScreenRowBytes(24).substr(60, 2), "SD");
  EXPECT_EQ(ScreenRowBytes(24).substr(78, 2), "AB");
  EXPECT_EQ(CellAttribute(79, 24), 0x4F);
}

TEST_F(OutputTest, MonochromeAdapterUsesSegmentB000) {
  VideoReset();
  // The mode has to be set before InitLocalScreen, which reads the video segment once and keeps it
  // for all later status writes.
  Video.Mode = MonoVideoMode;
  InitLocalScreen();
  EXPECT_EQ(LocalScreen.StatusSegment, MonoVideoSegment);
  EXPECT_EQ(ScreenRowBytes(24), StatusFrame());
}

// The phase runs from 1 to 4 and then back to 1, so the fifth mark is '-' again and the blank at
// index 0 is not drawn. Each mark is followed by a backspace, so the next one overwrites it.
TEST_F(OutputTest, SpinnerTurnsThroughFourMarks) {
  const uint8_t marks[] = {'-', '\\', 0xB3, '/', '-'};
  for (uint8_t mark : marks) {
    ShowSpinner();
    EXPECT_EQ(CellChar(0, 0), mark);
    EXPECT_EQ(ConsoleWhereX(), 1);
  }
}

TEST_F(OutputTest, PrintCutsAt255) {
  Print(std::string(300, 'x'));
  // 255 characters fill three rows and 15 cells of the fourth.
  EXPECT_EQ(Row(3), std::string(15, 'x'));
}

// The caller gets the escape sequences unchanged, while the local screen acts on them and shows
// only the text.
TEST_F(OutputTest, PrintSendsEveryByteToTheLine) {
  OpenTestLine();
  std::string text = "\x1b[1;33mMain \xB3 menu\x1b[0m\r\n";
  Print(text);
  PutChar('x');
  EXPECT_EQ(UartTestTakeSent(1), text + "x");
  EXPECT_EQ(Row(0), "Main \xB3 menu");
  EXPECT_EQ(Row(1), "x");
  EXPECT_EQ(ScreenRowBytes(24).substr(60, 2), "  ");  // send mark off again
}

// Print shows the text locally, then checks the carrier, and only then sends. That is why "hello"
// is on the screen but not on the line.
TEST_F(OutputTest, CarrierLossInPrintEndsTheDoor) {
  OpenTestLine();
  UartTestSetModemInputs(1, CarrierOff);
  EXPECT_TRUE(EndsDoor([] { Print("hello"); }));
  EXPECT_FALSE(Session.LineOpen);
  EXPECT_TRUE(ScreenShows("hello"));
  EXPECT_TRUE(ScreenShows("fatal error: no carrier present"));
  EXPECT_EQ(UartTestTakeSent(1), "");  // nothing of it reached the line
}

TEST_F(OutputTest, CarrierNotWatchedWhileSwitchedOff) {
  OpenTestLine();
  UartTestSetModemInputs(1, CarrierOff);
  // With the watch off, the same missing carrier neither ends the door nor closes the line.
  Session.CarrierWatchOff = true;
  EXPECT_FALSE(EndsDoor([] { Print("hello"); }));
  EXPECT_TRUE(Session.LineOpen);
}

TEST_F(OutputTest, ColoursEmptiedForACallerWithoutAnsi) {
  BuildSharedPrompts();
  EXPECT_EQ(SharedPrompts.ContinuePrompt,
            "\x1b[1m\x1b[31mPress \x1b[33mRETURN\x1b[31m to continue: \x1b[0m");
  EmptyAnsiColours();
  // The prompts are finished strings with the colours already joined in, so they have to be built
  // again after the colours are emptied.
  BuildSharedPrompts();
  EXPECT_EQ(SharedPrompts.ContinuePrompt, "Press RETURN to continue: \x1b[0m");
  EXPECT_EQ(SharedPrompts.ReadyNotice,
            " ready, you have 40 seconds to begin.  Press [Ctrl-X] to abort.\x1b[0m\r\n");
  // Only the colours go: the reset, the clearing and the cursor sequences are still sent to such a
  // caller.
  EXPECT_EQ(Ansi.Reset, "\x1b[0m");
  EXPECT_EQ(Ansi.ClearScreen, "\x1b[2J");
  EXPECT_EQ(Ansi.ClearLine, "\x1b[2K");
  EXPECT_EQ(Ansi.PromptLine, "\x1b[22;1H");
  EXPECT_EQ(Ansi.LineEnd, "\r\n");
}

}  // namespace

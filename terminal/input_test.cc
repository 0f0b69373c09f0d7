// Keys, lines and typed-ahead words, the clock texts, time left, and the
// limits that end the door while it waits for a key.
#include <gtest/gtest.h>

#include "platform/keyboard/keyboard.h"
#include "terminal/terminal_test_fixture.h"

namespace {

class InputTest : public TerminalTest {};

struct LineCase {
  const char* Name;
  std::string Keys;       // as the terminal sends them
  std::string Answer;
  // The separator stays at the front as a blank: "d;n" leaves " N" here.
  std::string TypeAhead;
  std::string Echo;       // row 1 of the screen afterwards
};

// The first blank or semicolon ends the answer and the rest becomes type-ahead. Both are
// upper-cased, while the echo keeps the typed case and the semicolon.
TEST_F(InputTest, InputLineEditsAndSplits) {
  const LineCase cases[] = {
      {"two answers", "d;n\r", "D", " N", "d;n"},
      {"enter alone", "\r", "", "", ""},
      {"leading blank", " abc\r", "", " ABC", " abc"},
      {"backspace", "ab\bc\r", "AC", "", "ac"},
      {"backspace on empty line", "\b\bx\r", "X", "", "x"},
      {"escape empties the line", "abc\x1bxy\r", "XY", "", "xy"},
      {"escape on empty line", "\x1bq\r", "Q", "", "q"},
      {"control keys ignored", "a\x01\tb\r", "AB", "", "ab"},
      {"words and blanks", "u  7 x\r", "U", "  7 X", "u  7 x"},
      {"line feed from a pipe", "s\n", "S", "", "s"},
  };
  for (const LineCase& c : cases) {
    SCOPED_TRACE(c.Name);
    // Each case needs a fresh screen, because the checks below expect the line to start on row 1.
    ResetTerminalState();
    InitLocalScreen();
    KeyboardUseTestInput();
    KeyboardPushBytes(c.Keys);
    InputLine();
    EXPECT_EQ(Input.Answer, c.Answer);
    EXPECT_EQ(Input.TypeAhead, c.TypeAhead);
    EXPECT_EQ(Row(0), c.Echo);
    EXPECT_EQ(ConsoleWhereY(), 2);  // the line ended with CR LF
  }
}

TEST_F(InputTest, LineStopsAtMaxLen) {
  // Of the twelve letters, j, k and l are neither stored nor echoed, yet Return still ends the
  // line. Column 70 is index 69 in the row text.
  ShowLocal("\x1b[1;70H");  // MaxLen is 79 - 70 = 9
  KeyboardPushBytes("abcdefghijkl\r");
  InputLine();
  EXPECT_EQ(Input.Answer, "ABCDEFGHI");
  EXPECT_EQ(Row(0).substr(69), "abcdefghi");
}

// InputLine leaves " N  Q" behind. Each NextWord skips the blanks, however many, and moves one
// word into Answer. With only blanks left it returns false and keeps the old answer.
TEST_F(InputTest, NextWordServesTypedAheadWords) {
  KeyboardPushBytes("d;n  q\r");
  InputLine();
  EXPECT_EQ(Input.Answer, "D");
  EXPECT_TRUE(NextWord());
  EXPECT_EQ(Input.Answer, "N");
  EXPECT_TRUE(NextWord());
  EXPECT_EQ(Input.Answer, "Q");
  EXPECT_FALSE(NextWord());
  EXPECT_EQ(Input.Answer, "Q");
  Input.TypeAhead = "   ";
  EXPECT_FALSE(NextWord());
  EXPECT_EQ(Input.Answer, "Q");
}

TEST_F(InputTest, EmptyAnswerAndKeySets) {
  struct Case {
    std::string Answer;
    bool InSet;
  };
  // The answer has to appear in the set as one unbroken run: "HQ" passes, but "UH" fails although
  // both letters are in "ULHQ".
  const Case cases[] = {{"Q", true}, {"HQ", true}, {"", true}, {"X", false}, {"UH", false}, {"LHQ\x01", true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Answer);
    Input.Answer = c.Answer;
    EXPECT_EQ(InKeySet(std::string("ULHQ") + EmptyAnswerCode), c.InSet);
  }
  Input.Answer = "";
  EXPECT_EQ(AnswerFirst(), EmptyAnswerCode);
  Input.Answer = "HQ";
  EXPECT_EQ(AnswerFirst(), 'H');
}

TEST_F(InputTest, CtrlPAtTheKeyboardTakesTheLine) {
  // The literal is split because a hex escape takes in all hex digits that follow, so c, d, e and
  // f would become part of the codes. Ctrl-Z ends the chat, and the line ends with it, which
  // leaves 'e' for the next GetKey.
  KeyboardPushBytes("ab\x10" "cd\r\x1a" "ef\r");
  InputLine();  // what is typed in the chat is not part of the line
  EXPECT_EQ(Input.Answer, "AB");
  EXPECT_EQ(Input.TypeAhead, "");
  EXPECT_EQ(GetKey(), 'e');
}

// The same code that opens the chat at the keyboard only separates words when the caller sends it.
TEST_F(InputTest, CtrlPFromTheLineIsABlank) {
  OpenTestLine();
  UartTestReceive(1, "ab\x10" "c\r");
  InputLine();
  EXPECT_EQ(Input.Answer, "AB");
  EXPECT_EQ(Input.TypeAhead, " C");
  EXPECT_EQ(UartTestTakeSent(1), "ab c\r\n");  // the echo goes back to the caller
}

TEST_F(InputTest, LineComesBeforeTheKeyboard) {
  OpenTestLine();
  KeyboardPushKey('k', 0x25);
  UartTestReceive(1, "l");
  EXPECT_EQ(GetKey(), 'l');
  EXPECT_EQ(GetKey(), 'k');
}

// The caller's byte stays unread, so PollKey reports nothing although 'l' has arrived.
TEST_F(InputTest, LocalModeNeverPollsTheLine) {
  OpenTestLine();
  Session.LocalMode = true;
  UartTestReceive(1, "l");
  KeyboardPushKey('k', 0x25);
  EXPECT_EQ(GetKey(), 'k');
  EXPECT_FALSE(PollKey());
}

TEST_F(InputTest, CarrierLossWhileWaitingForAKey) {
  OpenTestLine();
  UartTestSetModemInputs(1, CarrierOff);
  // An empty pass moves no clock, so the wait ends by the carrier check and not by a time-out.
  InputHooks.IdlePass = [] {};
  EXPECT_TRUE(EndsDoor([] { GetKey(); }));
  EXPECT_FALSE(Session.LineOpen);
  EXPECT_TRUE(ScreenShows("fatal error: no carrier present"));
}

// GetKey drops the leading zero of an extended key and returns the scan code as a character, so an
// up arrow cannot be told from a typed H.
TEST_F(InputTest, ExtendedKeysArriveAsTheirScanCode) {
  KeyboardPushBytes("\x1b[A\x1bOP\x1b[21~");
  EXPECT_EQ(GetKey(), 'H');  // up arrow, 72
  EXPECT_EQ(GetKey(), ';');  // F1, 59
  EXPECT_EQ(GetKey(), 68);   // F10
  KeyboardPushBytes("\x1b" "1");
  EXPECT_EQ(GetKey(), ' ');  // Alt-1 runs the shell, then a blank
  EXPECT_EQ(Input.LastKey, ' ');
}

// Unlike GetKey, PollKey hands over an extended key as two bytes, first 0 and then the scan code.
// A polled 0 looks the same as no key in LastPolledKey, so the return value has to decide.
TEST_F(InputTest, PollKeyTakesOneByte) {
  EXPECT_FALSE(PollKey());
  EXPECT_EQ(Input.LastPolledKey, 0);
  KeyboardPushKey(0, 59);
  KeyboardPushKey(0x10, 0x19);
  EXPECT_TRUE(PollKey());
  EXPECT_EQ(Input.LastPolledKey, 0);
  EXPECT_TRUE(PollKey());
  EXPECT_EQ(Input.LastPolledKey, 59);
  EXPECT_TRUE(PollKey());
  EXPECT_EQ(Input.LastPolledKey, 0x10);  // not turned into a blank
  EXPECT_FALSE(PollKey());
}

TEST_F(InputTest, ClockAndDateTexts) {
  EXPECT_EQ(FormatClockText(9, 5), " 9:05");
  EXPECT_EQ(FormatClockText(12, 30), "12:30");
  EXPECT_EQ(FormatClockText(0, 0), " 0:00");
  EXPECT_EQ(FormatDateText(1992, 1, 5), " 1-05-92");
  EXPECT_EQ(FormatDateText(1992, 12, 15), "12-15-92");
  EXPECT_EQ(FormatDateText(2005, 3, 9), " 3-09-05");
}

// From 8:50 to 9:05 is 15 minutes used, shown at column 42, which leaves 45 of the 60.
TEST_F(InputTest, WatchLineKeepsClockAndTimeLeft) {
  SetClock(9, 5, 30);
  Session.StartMinute = 8 * 60 + 50;
  Session.TimeAllowed = 60;
  WatchLine();
  EXPECT_EQ(Clock.ClockText, " 9:05");
  EXPECT_EQ(Clock.DateText, " 1-05-92");
  EXPECT_EQ(Session.TimeLeft, 45);
  std::string row = ScreenRowBytes(24);
  EXPECT_EQ(row.substr(42, 5), " 0:15");
  EXPECT_EQ(row.substr(74, 5), " 9:05");
}

// Minute 10 less start minute 1430 is -1420; a day of 1440 added gives 20 used and 10 left.
TEST_F(InputTest, TimeLeftOverMidnight) {
  SetClock(0, 10, 0);
  Session.StartMinute = 23 * 60 + 50;
  Session.TimeAllowed = 30;
  WatchLine();
  EXPECT_EQ(Session.TimeLeft, 10);
  EXPECT_EQ(ScreenRowBytes(24).substr(42, 5), " 0:20");
}

TEST_F(InputTest, StatusRewrittenOncePerMinute) {
  struct Case {
    const char* Name;
    int Hour, Minute, StartMinute;
  };
  const Case cases[] = {{"same day", 12, 0, 11 * 60}, {"past midnight", 0, 10, 23 * 60 + 50}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    SetClock(c.Hour, c.Minute, 0);
    Session.StartMinute = static_cast<int16_t>(c.StartMinute);
    ForceStatusRefresh();
    WatchLine();
    // The x's mark the clock cells: they stay for as long as WatchLine does not rewrite the field.
    // Two steps of 30 seconds then reach the next minute.
    WriteStatus(74, 24, StatusAttribute, "xxxxx");
    DosAdvanceTestClock(30);
    Print("a");
    WatchLine();
    EXPECT_EQ(ScreenRowBytes(24).substr(74, 5), "xxxxx");
    DosAdvanceTestClock(30);
    WatchLine();
    EXPECT_NE(ScreenRowBytes(24).substr(74, 5), "xxxxx");
  }
}

TEST_F(InputTest, RefreshAtMidnightStart) {
  SetClock(0, 0, 0);
  Session.StartMinute = 0;
  Session.TimeAllowed = 45;
  WatchLine();
  EXPECT_EQ(Session.TimeLeft, 45);
  EXPECT_EQ(Clock.ClockText, " 0:00");
}

// Idle passes of GetKey in these tests: each one a second of the test clock.
struct IdleScript {
  int Passes = 0;
  // Passes is already 1 at the first comparison, so -1 can never match.
  int KeyAtPass = -1;  // push a key at this pass; -1 never
};
IdleScript Idle;

// The clock moves before the key is pushed, so a key at pass N arrives after N seconds.
void ScriptedIdlePass() {
  ++Idle.Passes;
  DosAdvanceTestClock(1);
  if (Idle.Passes == Idle.KeyAtPass) KeyboardPushKey('k', 0x25);
}

TEST_F(InputTest, InputTimeoutAfterMoreThan240Seconds) {
  Session.TimeAllowed = 600;
  Session.StartMinute = 12 * 60;
  InputHooks.IdlePass = ScriptedIdlePass;

  // At pass 241 the key and the time-out fall due together, and the key wins because GetKey looks
  // for one first. The 600 minutes allowed keep the time limit out of the way.
  Idle = IdleScript{0, 241};  // exactly 240 seconds passed without a key first
  EXPECT_EQ(GetKey(), 'k');

  Idle = IdleScript{};
  EXPECT_TRUE(EndsDoor([] { GetKey(); }));
  EXPECT_EQ(Idle.Passes, 241);
  EXPECT_TRUE(ScreenShows("fatal error: input timeout"));
}

TEST_F(InputTest, WaitOverMidnightDoesNotTimeOut) {
  SetClock(23, 59, 0);
  Session.TimeAllowed = 600;
  Session.StartMinute = 23 * 60 + 30;
  InputHooks.IdlePass = ScriptedIdlePass;
  Idle = IdleScript{0, 600};  // ten minutes, nine of them after midnight
  EXPECT_EQ(GetKey(), 'k');
  // The key of the last pass is taken before the clock is looked at again. From 23:30 to 00:08 is
  // 30 + 8 = 38 minutes.
  EXPECT_EQ(Session.TimeLeft, 600 - 38);  // last looked at 00:08:59
}

TEST_F(InputTest, TimeLimitEndsTheDoorAtAPrompt) {
  Session.TimeAllowed = 30;
  Session.StartMinute = 11 * 60;  // an hour ago
  InputHooks.IdlePass = ScriptedIdlePass;
  Idle = IdleScript{};
  EXPECT_TRUE(EndsDoor([] { GetKey(); }));
  // The limit is checked before the first idle pass, so an expired caller gets no wait at all.
  EXPECT_EQ(Idle.Passes, 0);
  EXPECT_TRUE(ScreenShows("fatal error: time limit has expired"));
}

TEST_F(InputTest, MorePromptReadsALine) {
  BuildSharedPrompts();
  KeyboardPushBytes("n\r");
  MorePrompt();
  EXPECT_EQ(AnswerFirst(), 'N');
  EXPECT_EQ(Row(0), "More [y/n]: n");
}

}  // namespace

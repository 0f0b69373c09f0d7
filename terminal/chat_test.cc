// The sysop's chat: what each side sees of the keys typed, who can end it,
// the time-out inside it, and the shell key at a prompt.
#include <gtest/gtest.h>

#include "platform/keyboard/keyboard.h"
#include "terminal/terminal_test_fixture.h"

namespace {

class ChatTest : public TerminalTest {
 protected:
  void TearDown() override {
    SysopKeys = SysopKeyTable{};
    TerminalTest::TearDown();
  }
  static inline int ShellRuns = 0;
};

const std::string Rule(16, '\xC4');
const std::string Opening = "\r\n\r\n\x1b[1m\x1b[33mChat mode active\r\n\x1b[31m" + Rule + "\x1b[0m\r\n";
const std::string Closing = "\r\n\x1b[1m\x1b[31m" + Rule + "\x1b[0m\r\n";

TEST_F(ChatTest, BothSidesTypeAndEitherEndsIt) {
  struct Case {
    const char* Name;
    std::string FromCaller, FromSysop;  // the line is read before the keyboard
    std::string Echo;                   // what the caller receives between the rules
  } cases[] = {
      {"caller ends with ESC", "Hi\bo\r\x1b", "", "Hi\b \bo\n\r"},
      {"sysop ends with Ctrl-Z", "a\x03", "b\x10" "c\x1a", "abc"},
      {"sysop ends with ESC", "", "x\x1b", "x"},
      {"caller's Ctrl-P is a blank", "a\x10" "b\x1a", "", "a b"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    OpenTestLine();
    UartTestReceive(1, c.FromCaller);
    KeyboardPushBytes(c.FromSysop);
    ChatMode();
    EXPECT_EQ(UartTestTakeSent(1), Opening + c.Echo + Closing);
  }
}

TEST_F(ChatTest, NobodyTypingEndsTheDoorWithInputTimeout) {
  Session.TimeAllowed = 600;
  Session.StartMinute = 12 * 60;
  InputHooks.IdlePass = [] { DosAdvanceTestClock(10); };
  EXPECT_TRUE(EndsDoor([] { ChatMode(); }));
  EXPECT_TRUE(ScreenShows("fatal error: input timeout"));
}

TEST_F(ChatTest, ShellKeyRunsTheInstalledShellAndGivesABlank) {
  ShellRuns = 0;
  KeyboardPushBytes("\x1b" "1");
  EXPECT_EQ(GetKey(), ' ');  // nothing installed: only the blank
  SysopKeys.Shell = [] { ++ShellRuns; };
  KeyboardPushBytes("\x1b" "1" "\x1b[A");
  EXPECT_EQ(GetKey(), ' ');
  EXPECT_EQ(ShellRuns, 1);
  EXPECT_EQ(GetKey(), 'H');  // another extended key is its scan code
  EXPECT_EQ(ShellRuns, 1);
}

}  // namespace

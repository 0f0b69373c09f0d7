// C)onfig over the caller's line: the screen a new caller gets, byte for
// byte, and answers typed ahead at the main menu.
#include <gtest/gtest.h>

#include <string>

#include "tests/caller_line.h"
#include "tests/program_runner.h"

namespace {

// One row: cyan letter, yellow label padded to 41, cyan value.
std::string Row(char letter, const std::string& paddedLabel, const std::string& value) {
  // Starting from a std::string makes + letter append the character; added to a bare literal, the
  // char would move the pointer instead.
  return std::string("\x1b[36m") + letter + "\x1b[33m" + paddedLabel + "\x1b[36m" + value;
}

// Asks the gthost program for the caller's settings in a second process. The exit code is dropped:
// a failed run shows up as missing lines in the text, which the checks print.
std::string SettingsOf(const SampleHost& host) {
  ProgramRun inspect;
  inspect.Env = host.Env;
  inspect.Args = {"settings", host.Root, "JOHN DOE"};
  return RunProgram(BuiltProgram("gthost"), inspect).Output;
}

}  // namespace

TEST(RemoteConfig, NewCallersScreenByteForByte) {
  const std::string rule = "\x1b[31m" + std::string(78, '\xC4') + "\r\n";
  // The expected text ends with the prompt that the test waits for, so the screen can be compared
  // up to the last byte received.
  const std::string expected =
      "\x1b[2J\x1b[1m\x1b[33m\x1b[1;29HConfiguration Editor\r\n" + rule +
      Row('T', ") Transfer protocol                      ", "Zmodem") + "\r\n" +
      Row('A', ") Perform unattended download            ", "YES") + "\r\n" +
      Row('Z', ") Send packets with zero messages        ", "NO") + "\r\n" +
      Row('O', ") Seconds before timed-prompt timeout    ", "15 SECONDS") + "\r\n\r\n" +
      Row('N', ") Check board for new uploads            ", "YES") + "\r\n" +
      Row('B', ") Check board for new bulletins          ", "YES") + "\r\n" +
      Row('R', ") Read NEWS file                         ", "ALWAYS") + "\r\n" +
      Row('W', ") Read WELCOME/GOODBYE files             ", "ALWAYS") + "\r\n\r\n" +
      Row('C', ") Compression Method                     ", "ZIP FORMAT") + "\r\n" +
      Row('M', ") Maximum messages per conference        ", "100") + "\r\n" +
      Row('P', ") Maximum messages per QWK packet        ", "500") + "\r\n" +
      Row('S', ") Maximum size of MESSAGES.DAT           ", "512K") + "\r\n\r\n" +
      Row('Y', ") Send messages you wrote yourself       ", "NO") + "\r\n" + rule +
      "\r\n\x1b[36mH\x1b[33m)elp \x1b[36mQ\x1b[33m)uit or letter of setting to change: \x1b[0m";

  SampleHost host = MakeSampleHost(RemoteCaller);
  Line line = StartDoorOnLine(host);
  ASSERT_GT(line.Door, 0);
  ASSERT_TRUE(ReadUntil(line, MenuPrompt)) << line.Received;
  // Taken before typing, so that the next search starts past what has already arrived and an
  // earlier prompt cannot satisfy it.
  size_t mark = line.Received.size();
  Type(line, "c\r");
  ASSERT_TRUE(ReadUntil(line, "to change: \x1b[0m", mark)) << line.Received.substr(mark);
  size_t screen = line.Received.find("\x1b[2J", mark);
  ASSERT_NE(screen, std::string::npos);
  // Between the keystroke and the clear-screen sequence the caller gets just the echo of the
  // answer and a line end.
  EXPECT_EQ(line.Received.substr(mark, screen - mark), "c\r\n");
  EXPECT_EQ(line.Received.substr(screen), expected);
  mark = line.Received.size();
  Type(line, "q\r");
  ASSERT_TRUE(ReadUntil(line, MenuPrompt, mark)) << line.Received.substr(mark);
  // Leaving the editor reports a save even though no setting was changed.
  EXPECT_NE(line.Received.find("\r\n\x1b[0mSaving changes ...\r\n", mark), std::string::npos);
  Type(line, "q\r");
  EXPECT_EQ(FinishDoor(line), 0);
}

TEST(RemoteConfig, AnswersTypedAheadAtTheMainMenuDrawNoScreen) {
  SampleHost host = MakeSampleHost(RemoteCaller);
  Line line = StartDoorOnLine(host);
  ASSERT_GT(line.Door, 0);
  ASSERT_TRUE(ReadUntil(line, MenuPrompt)) << line.Received;
  size_t mark = line.Received.size();
  // One line carries four answers: C opens the editor, A turns unattended download from YES to NO,
  // Y turns own messages from NO to YES, and Q goes back to the menu.
  Type(line, "c a y q\r");
  ASSERT_TRUE(ReadUntil(line, MenuPrompt, mark)) << line.Received.substr(mark);
  std::string answered = line.Received.substr(mark);
  EXPECT_EQ(answered.find("Configuration Editor"), std::string::npos) << answered;
  EXPECT_NE(answered.find("Saving changes ..."), std::string::npos) << answered;
  Type(line, "q\r");
  EXPECT_EQ(FinishDoor(line), 0);
  // Read after the door has ended, so the checks see what it left in the host's files.
  std::string settings = SettingsOf(host);
  // The line ends on both sides make the whole line match, not a part of a longer one.
  EXPECT_NE(settings.find("\n  unattended: 0\n"), std::string::npos) << settings;
  EXPECT_NE(settings.find("\n  own messages: 1\n"), std::string::npos) << settings;
  // Z was not among the answers, so its setting must still be the new caller's NO.
  EXPECT_NE(settings.find("\n  zero message packets: 0\n"), std::string::npos) << settings;
}

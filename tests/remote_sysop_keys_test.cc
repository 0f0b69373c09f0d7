// The sysop's keys at the local keyboard while a caller is on the line:
// the chat, the DOS shell, and the same keys sent by the caller.
#include <gtest/gtest.h>

#include <string>

#include "tests/caller_line.h"
#include "tests/program_runner.h"

namespace {

const std::string Version = "NORDA 1.0\r\n";

}  // namespace

TEST(RemoteSysopKeys, ChatKeepsTheLineTypedBeforeIt) {
  SampleHost host = MakeSampleHost(RemoteCaller);
  Line line = StartDoorOnLine(host);
  ASSERT_GT(line.Door, 0);
  ASSERT_TRUE(ReadUntil(line, MenuPrompt)) << line.Received;
  size_t mark = line.Received.size();
  // The caller's Ctrl-P is a blank in the line: no chat, and the V after
  // it is the next word at the menu.
  Type(line, "\x10v\r");
  ASSERT_TRUE(ReadUntil(line, Version, mark)) << line.Received.substr(mark);
  ASSERT_TRUE(ReadUntil(line, MenuPrompt, line.Received.find(Version, mark)));
  EXPECT_EQ(line.Received.find("Chat mode active", mark), std::string::npos);

  mark = line.Received.size();
  Type(line, "v");
  ASSERT_TRUE(ReadUntil(line, "v", mark));
  TypeLocally(line, "\x10");
  ASSERT_TRUE(ReadUntil(line, "Chat mode active\r\n", mark)) << line.Received.substr(mark);
  Type(line, "Hello\r");
  ASSERT_TRUE(ReadUntil(line, "Hello\n\r", mark)) << line.Received.substr(mark);
  TypeLocally(line, "Hi there");
  ASSERT_TRUE(ReadUntil(line, "Hi there", mark)) << line.Received.substr(mark);
  Type(line, "\x1b");  // the caller ends the chat
  ASSERT_TRUE(ReadUntil(line, MenuPrompt, mark)) << line.Received.substr(mark);
  std::string chat = line.Received.substr(mark);
  size_t closing = chat.find("\r\n\x1b[1m\x1b[31m" + std::string(16, '\xC4') + "\x1b[0m\r\n");
  ASSERT_NE(closing, std::string::npos) << chat;
  // The line typed before the chat is the answer: V)ersion.
  EXPECT_EQ(chat.find(Version), chat.find("\r\n\x1b[0m" + Version, closing) + 6) << chat;
  Type(line, "q\r");
  EXPECT_EQ(FinishDoor(line), 0);
}

TEST(RemoteSysopKeys, ShellRunsWhileTheCallerWaits) {
  SampleHost host = MakeSampleHost(RemoteCaller);
  host.Env["SHELL"] = "/bin/sh";
  Line line = StartDoorOnLine(host);
  ASSERT_GT(line.Door, 0);
  ASSERT_TRUE(ReadUntil(line, MenuPrompt)) << line.Received;
  size_t mark = line.Received.size();
  // The caller's ESC 1 is two keys of the line, not the shell key.
  Type(line, "\x1b" "1\r");
  ASSERT_TRUE(ReadUntil(line, MenuPrompt, mark)) << line.Received.substr(mark);
  EXPECT_EQ(line.Received.find("dos shell", mark), std::string::npos);

  mark = line.Received.size();
  TypeLocally(line, "\x1b" "1");
  ASSERT_TRUE(ReadUntil(line, "Please wait while the sysop executes the dos shell.\r\n\r\n", mark))
      << line.Received.substr(mark);
  // What the caller types while the shell has the port is lost: L)ist
  // and Enter here never run.
  Type(line, "l\r");
  // The shell reads the local keyboard.
  TypeLocally(line, "echo shell ran > '" + host.Root + "/shell.txt'; exit\n");
  ASSERT_TRUE(ReadUntil(line, "The sysop has returned, door online.\r\n\r\n", mark)) << line.Received.substr(mark);
  EXPECT_EQ(ReadHostFile(host.Root + "/shell.txt"), "shell ran\n");
  // The line is up again at the caller's speed: the prompt took a blank,
  // and the caller's next line is read.
  mark = line.Received.size();
  Type(line, "v\r");
  ASSERT_TRUE(ReadUntil(line, Version, mark)) << line.Received.substr(mark);
  ASSERT_TRUE(ReadUntil(line, MenuPrompt, mark)) << line.Received.substr(mark);
  Type(line, "q\r");
  EXPECT_EQ(FinishDoor(line), 0);
  std::string log = ReadHostFile(SamplePath(host, "GT/LOGS/NORDA1.LOG"));
  EXPECT_EQ(log.find("L)ist"), std::string::npos) << log;
}

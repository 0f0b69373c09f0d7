// A real offline reader on the door's packet: MultiMail opens the QWK packet
// of a prepack download and writes a reply packet with a reply, a new letter
// and a DROP, the way callers' readers do.
#include <gtest/gtest.h>

#include <filesystem>

#include "tests/program_runner.h"

namespace fs = std::filesystem;

namespace {

constexpr size_t Block = 128;

std::string Field(const std::string& block, size_t at, size_t size) {
  std::string text = block.substr(at, size);
  size_t first = text.find_first_not_of(' ');
  size_t last = text.find_last_not_of(' ');
  return first == std::string::npos ? "" : text.substr(first, last - first + 1);
}

struct ReplyMessage {
  char Status;
  std::string Conference, To, From, Subject, Reference, Text;
};

// The messages of a reply packet's message file, read from its blocks.
std::vector<ReplyMessage> ReadReplies(const std::string& file) {
  std::vector<ReplyMessage> messages;
  size_t at = Block;
  while (at + Block <= file.size()) {
    const std::string header = file.substr(at, Block);
    const size_t blocks = std::stoul(Field(header, 116, 6));
    if (blocks == 0 || at + blocks * Block > file.size()) break;
    messages.push_back({header[0], Field(header, 1, 7), Field(header, 21, 25), Field(header, 46, 25),
                        Field(header, 71, 25), Field(header, 108, 8), file.substr(at + Block, (blocks - 1) * Block)});
    at += blocks * Block;
  }
  EXPECT_EQ(at, file.size()) << "the block counts end at the file's end";
  return messages;
}

}  // namespace

TEST(OfflineReader, MultiMailWritesRepliesALetterAndADropForTheDoorsPacket) {
  SampleHost host = MakeSampleHost();
  fs::create_directories(host.Root + "/OUT");
  DoorRun door = RunDoor(host, {"-", "C:", "XXD-JOHN", "DOE", "C:\\OUT"});
  const std::string packet = host.Root + "/OUT/NORDATST.QWK";
  ASSERT_TRUE(HostFileExists(packet)) << door.Screen;

  // Replies in FIDOCHAT (conference 10), whose first message is 5 from BOB
  // REMOTE; the DROP goes to the last conference listed, 300.
  OfflineReaderReplies written;
  written.ReplyConf = "10";
  written.ReplyText = "200/005\nNetmail written by MultiMail.";
  written.LetterTo = "BOB REMOTE";
  written.LetterSubject = "A letter to Bob";
  std::string log;
  const std::string rep = WriteReplyWithOfflineReader(packet, host.Root + "/REPLY", written, &log);
  ASSERT_FALSE(rep.empty()) << log;
  EXPECT_EQ(fs::path(rep).filename(), "nordatst.rep");

  ProgramRun unzip;
  unzip.Args = {"-Z1", rep};
  unzip.Env = {{"PATH", "/usr/bin:/bin"}};
  EXPECT_EQ(RunProgram("/usr/bin/unzip", unzip).Output, "NORDATST.MSG\n");
  unzip.Args = {"-p", rep, "NORDATST.MSG"};
  const std::string file = RunProgram("/usr/bin/unzip", unzip).Output;
  ASSERT_GE(file.size(), Block);
  EXPECT_EQ(file.substr(0, Block), "NORDATST" + std::string(Block - 8, ' '));

  const std::vector<ReplyMessage> replies = ReadReplies(file);
  ASSERT_EQ(replies.size(), 3u);
  const struct {
    char Status;
    const char *Conference, *To, *Subject, *Reference, *TextStart;
  } expected[] = {
      {' ', "10", "BOB REMOTE", "Re: FidoNet chat 5", "5", "200/005\xE3Netmail written by MultiMail.\xE3"},
      {'*', "10", "BOB REMOTE", "A letter to Bob", "", "A new letter written by MultiMail.\xE3"},
      {' ', "300", "NORDA", "DROP", "", "\xE3"},
  };
  for (size_t i = 0; i < replies.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(replies[i].Status, expected[i].Status);
    EXPECT_EQ(replies[i].Conference, expected[i].Conference);
    EXPECT_EQ(replies[i].From, "JOHN DOE");
    EXPECT_EQ(replies[i].To, expected[i].To);
    EXPECT_EQ(replies[i].Subject, expected[i].Subject);
    EXPECT_EQ(replies[i].Reference == "0" ? "" : replies[i].Reference, expected[i].Reference);
    EXPECT_EQ(replies[i].Text.rfind(expected[i].TextStart, 0), 0u) << replies[i].Text;
  }
}

// Posting into a board: new numbers from the file's size, the text in
// either storage mode, reply links, and the received mark.
#include "msgbase/message_append.h"

#include <gtest/gtest.h>

#include "msgbase/header_file.h"
#include "msgbase/message_text.h"
#include "platform/dos/dos_test_fixture.h"
#include "session/door_config.h"
#include "session/door_session.h"
#include "session/leave_step.h"

namespace {

// A board at C:\B numbered from base with count messages.
class BoardTest : public DosDrivesTest {
 protected:
  void SetUp() override {
    DosDrivesTest::SetUp();
    ResetSessionRecords();
  }

  void MakeBoard(uint16_t base, int count) {
    std::string file(MessageHeaderSize * (count + 1), '\0');
    file[1] = static_cast<char>(base & 0xFF);
    file[2] = static_cast<char>(base >> 8);
    for (int k = 1; k <= count; ++k) {
      uint16_t number = static_cast<uint16_t>(base + k);
      file[MessageHeaderSize * k + 1] = static_cast<char>(number & 0xFF);
      file[MessageHeaderSize * k + 2] = static_cast<char>(number >> 8);
      file[MessageHeaderSize * k + 100] = 'z';  // a host byte in the Date field's tail
    }
    WriteHost("c/b/message.ctl", file);
    MakeHostDir("c/b/gtmsgs");
    Conferences[0].BoardFolder = "C:\\B";
    Conferences[0].BaseNumber = base;
    Conferences[0].HighMessage = static_cast<uint16_t>(base + count);
  }

  MessageHeader ReadBack(uint16_t m) {
    HeaderFile headers;
    OpenHeaders(headers, 0);
    SeekMessage(headers, m);
    MessageHeader header;
    EXPECT_TRUE(ReadHeader(headers, header));
    CloseHeaders(headers);
    return header;
  }

  std::vector<std::string> TextOf(uint16_t m) {
    TextReader reader;
    StartTextScan(reader, "C:\\B", CurrentTextMode());
    std::vector<std::string> lines;
    if (OpenText(reader, m)) {
      std::string_view line;
      while (ReadTextLine(reader, line)) lines.emplace_back(line);
    }
    EndTextScan(reader);
    return lines;
  }
};

MessageHeader NewHeader(const std::string& subject) {
  MessageHeader header;
  header.From = "JOHN DOE";
  header.To = "All";
  header.Subject = subject;
  header.Date = " 1-05-92";
  header.Time = " 9:05";
  return header;
}

}  // namespace

TEST_F(BoardTest, AppendsPackedTextsAfterTheFilesLastRecord) {
  MakeBoard(100, 1);
  // Another node appended a record since start-up: the file's size decides.
  WriteHost("c/b/message.ctl", ReadHost("c/b/message.ctl") + std::string(MessageHeaderSize, '\0'));
  MessageHeader first = NewHeader("first");
  EXPECT_EQ(AppendMessage(0, first, {"line one", "line two"}), 103);
  MessageHeader second = NewHeader("second");
  EXPECT_EQ(AppendMessage(0, second, {"only"}), 104);
  EXPECT_EQ(Conferences[0].HighMessage, 104);
  EXPECT_EQ(ReadBack(103).Subject, "first");
  EXPECT_EQ(ReadBack(104).Number, 104);
  EXPECT_EQ(ReadHost("c/b/gtmsgs/00011.MES"),
            "\x18SOM2\r\nline one\r\nline two\r\n\x18SOM3\r\nonly\r\n");
  EXPECT_EQ(TextOf(103), (std::vector<std::string>{"line one", "line two"}));
  EXPECT_EQ(TextOf(104), (std::vector<std::string>{"only"}));
}

TEST_F(BoardTest, AFailedWriteLeavesNoPartOfTheMessage) {
  for (const char* options : {"", "5"}) {
    SCOPED_TRACE(std::string("options ") + options);
    bool posted = false;
    for (uint32_t n = 1; !posted && n < 40; ++n) {
      SCOPED_TRACE(n);
      ResetSessionRecords();  // a door that ended leaves its state behind
      Session.DoorOptions = options;
      // A new file each time: the open (and lock) that the ended door left
      // behind belongs to the old one, as the end of its process would drop it.
      std::filesystem::remove(Root + "/c/b/message.ctl");
      MakeBoard(0, 12);  // message 13 goes into 00002.MES after 11 and 12
      WriteHost("c/b/gtmsgs/00002.mes", "\x18SOM0\r\neleven\r\n\x18SOM1\r\ntwelve\r\n");
      std::string before = ReadHost("c/b/message.ctl") + "|" + ReadHost("c/b/gtmsgs/00002.mes");
      MessageHeader header = NewHeader("whole or nothing");
      DosFailFileOperation(n, DosDiskWriteError);
      try {
        AppendMessage(0, header, {"line one", "line two"});
        posted = true;
      } catch (const DosProgramEnd&) {
      } catch (const LeaveStepAborted&) {
      }
      DosFailFileOperation(0, 0);
      // Either the board is as it was, or the message is there whole (a
      // fault after the last write, such as giving the lock back).
      std::string after = ReadHost("c/b/message.ctl") + "|" + ReadHost("c/b/gtmsgs/00002.mes");
      bool unchanged = after == before && !HostExists("c/b/gtmsgs/00013.MSG");
      if (posted) {
        EXPECT_FALSE(unchanged);
      }
      if (!options[0]) {  // the messages before it in its .MES file stay whole too
        EXPECT_EQ(TextOf(11), (std::vector<std::string>{"eleven"}));
        EXPECT_EQ(TextOf(12), (std::vector<std::string>{"twelve"}));
      }
      if (!unchanged) {
        EXPECT_EQ(ReadBack(13).Subject, "whole or nothing");
        EXPECT_EQ(TextOf(13), (std::vector<std::string>{"line one", "line two"}));
      }
      std::filesystem::remove(Root + "/c/b/gtmsgs/00013.MSG");
    }
    EXPECT_TRUE(posted);
  }
}

TEST_F(BoardTest, AppendsOneFilePerMessageWithOption5) {
  MakeBoard(0, 2);
  Session.DoorOptions = "5";
  WriteHost("c/b/gtmsgs/00003.msg", "stale text\r\n");
  MessageHeader header = NewHeader("hello");
  EXPECT_EQ(AppendMessage(0, header, {"new text"}), 3);
  EXPECT_EQ(ReadHost("c/b/gtmsgs/00003.msg"), "new text\r\n");
  EXPECT_EQ(TextOf(3), (std::vector<std::string>{"new text"}));
}

TEST_F(BoardTest, LinkReplyFillsTheFirstFreeLinkAndDropsTheFourth) {
  MakeBoard(100, 2);
  std::string before = ReadHost("c/b/message.ctl");
  for (uint16_t reply : {201, 201, 202, 203, 204}) LinkReply(0, 101, reply);  // 201 is linked once
  MessageHeader header = ReadBack(101);
  EXPECT_EQ(header.ReplyLink1, 201);
  EXPECT_EQ(header.ReplyLink2, 202);
  EXPECT_EQ(header.ReplyLink3, 203);
  // Only the link bytes of record 1 changed; the control record is never a target.
  LinkReply(0, 100, 205);
  LinkReply(0, 150, 205);
  std::string after = ReadHost("c/b/message.ctl");
  ASSERT_EQ(after.size(), before.size());
  for (size_t i = 0; i < after.size(); ++i) {
    if (i >= 128 + 120 && i < 128 + 126) continue;
    ASSERT_EQ(after[i], before[i]) << i;
  }
}

TEST_F(BoardTest, MarkReceivedChangesOnlyTheFlagsByte) {
  MakeBoard(100, 3);
  std::string before = ReadHost("c/b/message.ctl");
  HeaderFile headers;
  OpenHeaders(headers, 0);
  SeekMessage(headers, 102);
  MessageHeader header;
  ASSERT_TRUE(ReadHeader(headers, header));
  MarkReceived(headers, header);
  ASSERT_TRUE(ReadHeader(headers, header));  // the position moved on past 102
  EXPECT_EQ(header.Number, 103);
  EXPECT_FALSE(ReadHeader(headers, header));
  CloseHeaders(headers);
  std::string expected = before;
  expected[2 * 128 + 119] = FlagReceived;
  EXPECT_EQ(ReadHost("c/b/message.ctl"), expected);
}

// A scan reads records ahead; meanwhile another door links a reply into
// one of them. Marking it received afterwards keeps that link.
TEST_F(BoardTest, MarkReceivedKeepsWhatAnotherDoorWroteSinceTheRead) {
  MakeBoard(100, 3);
  HeaderFile headers;
  OpenHeaders(headers, 0);
  SeekMessage(headers, 102);
  MessageHeader header;
  ASSERT_TRUE(ReadHeader(headers, header));
  LinkReply(0, 102, 103);
  MarkReceived(headers, header);
  CloseHeaders(headers);
  std::string after = ReadHost("c/b/message.ctl");
  EXPECT_EQ(after[2 * 128 + 119], FlagReceived);
  EXPECT_EQ(static_cast<uint8_t>(after[2 * 128 + 120]), 103);
}

TEST_F(BoardTest, PartialLastRecordIsNotRead) {
  MakeBoard(0, 2);
  WriteHost("c/b/message.ctl", ReadHost("c/b/message.ctl") + "junk");
  HeaderFile headers;
  OpenHeaders(headers, 0);
  EXPECT_EQ(headers.RecordCount, 3u);
  SeekMessage(headers, 2);
  MessageHeader header;
  EXPECT_TRUE(ReadHeader(headers, header));
  EXPECT_FALSE(ReadHeader(headers, header));
  CloseHeaders(headers);
}

// A door that died while posting message 13 left its marker (whole, or a
// piece of it) in 00002.MES with no header; a later posting of 13 cuts the
// file back to the texts of 11 and 12 before its own text goes in, so that
// its header never shows the dead text. What the earlier messages hold,
// including a line that only looks like a marker, stays.
TEST_F(BoardTest, AppendCutsWhatADeadPostingLeftBehind) {
  const std::string eleven = "\x18SOM0\r\neleven\r\n";
  const std::string twelve = "\x18SOM1\r\ntwelve\r\n";
  const std::string posted = "\x18SOM2\r\nnew text\r\n";
  struct Case {
    const char* Name;
    std::string Before;
    std::string After;
  } cases[] = {
      {"a whole dead text", eleven + twelve + "\x18SOM2\r\ndead private text\r\n", eleven + twelve + posted},
      {"a piece of a marker", eleven + twelve + "\x18SO", eleven + twelve + posted},
      {"a dead text of a later slot", eleven + twelve + "\x18SOM7\r\ndead\r\n", eleven + twelve + posted},
      {"a Ctrl-Z and what follows it", eleven + twelve + "\x1A\x18SOM2\r\nhidden\r\n", eleven + twelve + posted},
      {"a last line without its CR LF", eleven + "\x18SOM1\r\ntwelve", eleven + twelve + posted},
      {"a marker-like line before an earlier marker", eleven + "\x18SOM\r\n" + twelve,
       eleven + "\x18SOM\r\n" + twelve + posted},
      {"nothing to cut", eleven + twelve, eleven + twelve + posted},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    std::filesystem::remove(Root + "/c/b/message.ctl");
    MakeBoard(0, 12);
    WriteHost("c/b/gtmsgs/00002.mes", c.Before);
    MessageHeader header = NewHeader("after a dead posting");
    EXPECT_EQ(AppendMessage(0, header, {"new text"}), 13);
    EXPECT_EQ(ReadHost("c/b/gtmsgs/00002.mes"), c.After);
    EXPECT_EQ(TextOf(13), (std::vector<std::string>{"new text"}));
  }
}

// The first message of a packed file owns the whole file: whatever a dead
// posting left there goes.
TEST_F(BoardTest, AppendEmptiesADeadFirstTextOfItsFile) {
  MakeBoard(0, 10);
  WriteHost("c/b/gtmsgs/00002.mes", "\x18SOM0\r\nsomeone else's dead text\r\n");
  MessageHeader header = NewHeader("first of its file");
  EXPECT_EQ(AppendMessage(0, header, {"own text"}), 11);
  EXPECT_EQ(ReadHost("c/b/gtmsgs/00002.mes"), "\x18SOM0\r\nown text\r\n");
}

// MESSAGES.DAT and the index files as written for a few host messages.
#include "qwk/messages_file.h"

#include <gtest/gtest.h>

#include "msgbase/message_text.h"
#include "platform/dos/dos_test_fixture.h"
#include "qwk/qwk_header.h"
#include "session/door_session.h"

namespace {

// Runs the packet writer on the test drives and compares the finished files byte by byte. The
// fixture makes C:\WORK the current folder, where the packet files appear, and reads packed texts
// from C:\B. A test writes a host text file, starts the message file and both indexes, writes its
// messages, finishes everything and only then reads the results, since records are buffered until
// the close.
class MessagesFileTest : public DosDrivesTest {
 protected:
  // One text scan serves all messages of a test. In these tests message 1 stands behind marker
  // SOM0 of 00001.mes and message 4 would stand behind SOM3.
  TextReader Reader;

  void SetUp() override {
    DosDrivesTest::SetUp();
    // The reset comes before the Session fields are filled, so that it cannot undo them.
    ResetSessionRecords();
    Session.DoorOptions = "O";  // no activity log
    Session.QwkUserName = "JOHN DOE";
    MakeHostDir("c/work");
    ASSERT_EQ(DosChangeDir("C:\\WORK"), DosOk);
    StartTextScan(Reader, "C:\\B", TextMode::Packed);
  }
  void TearDown() override {
    EndTextScan(Reader);
    // Also closes what a test left open when a failed ASSERT ended it early, before the base class
    // takes the drives down.
    ClosePacketFiles();
    DosDrivesTest::TearDown();
  }

  static MessageHeader Host(uint16_t number, const std::string& to = "All") {
    MessageHeader header;
    header.Number = number;
    header.From = "Bob";
    header.To = to;
    header.Subject = "Hi";
    header.Date = "12-24-92";
    header.Time = "10:00";
    return header;
  }

  // n counts from 0, so block 0 is the banner. substr throws when the block starts past the end of
  // the file, which is why the tests assert the size first.
  std::string Block(const std::string& file, size_t n) { return file.substr(QwkBlockSize * n, QwkBlockSize); }
};

}  // namespace

TEST_F(MessagesFileTest, BannerHeadersTextsAndIndexes) {
  std::string line127(127, 'x');
  // Holds three of the four messages written below: an empty text, one of 127 characters and one
  // with a tear line followed by an empty line. SOM3 is left out so that the fourth message yields
  // the notice.
  WriteHost("c/b/gtmsgs/00001.mes", "\x18SOM0\r\n\x18SOM1\r\n" + line127 + "\r\n\x18SOM2\r\nshort\r\n---\r\n\r\n");
  StartMessagesFile();
  StartPersonalIndex();
  StartIndex(300);
  WriteMessage(300, Host(1), false, 1, 0, Reader);              // empty text
  WriteMessage(300, Host(2, "JOHN DOE"), true, 2, 0, Reader);   // 127 characters
  WriteMessage(300, Host(3), false, 3, 0, Reader);              // tear line
  WriteMessage(300, Host(4), false, 4, 0, Reader);              // marker missing
  FinishIndex();
  CloseMessagesFile();
  FinishPersonalIndex();

  std::string dat = ReadHost("c/work/MESSAGES.DAT");
  // One banner block, then four messages of one header and one text block each: 1 + 4 * 2 = 9.
  ASSERT_EQ(dat.size(), QwkBlockSize * 9);
  EXPECT_EQ(Block(dat, 0), std::string(BannerText) + std::string(14, ' '));

  QwkHeader header;
  DecodeQwkHeader(reinterpret_cast<const uint8_t*>(dat.data()) + QwkBlockSize, header);
  EXPECT_EQ(header.QwkBlocks, "2     ");
  EXPECT_EQ(header.QwkLogical, 1);
  EXPECT_EQ(header.QwkNetTag, ' ');
  // An empty text still takes one blank block, so its header says 2 blocks and not 1.
  EXPECT_EQ(Block(dat, 2), std::string(128, ' '));

  DecodeQwkHeader(reinterpret_cast<const uint8_t*>(dat.data()) + 3 * QwkBlockSize, header);
  EXPECT_EQ(header.QwkBlocks, "2     ");
  EXPECT_EQ(header.QwkTo, "JOHN DOE" + std::string(17, ' '));
  // 127 characters and the E3h fill the block exactly, and no blank block may follow.
  EXPECT_EQ(Block(dat, 4), line127 + "\xE3");

  DecodeQwkHeader(reinterpret_cast<const uint8_t*>(dat.data()) + 5 * QwkBlockSize, header);
  EXPECT_EQ(header.QwkNetTag, '*');
  // The two lines take 6 + 4 = 10 bytes, leaving 118 blanks. The empty line after the tear line is
  // dropped and leaves no E3h.
  EXPECT_EQ(Block(dat, 6), "short\xE3---\xE3" + std::string(118, ' '));

  std::string notice = "CORRUPTED [C:\\B\\GTMSGS\\00001.MES] \x18SOM3";
  EXPECT_EQ(Block(dat, 8), notice + std::string(128 - notice.size(), ' '));

  // Header blocks 2, 4, 6 and 8; conference byte 300 - 256 = 44.
  EXPECT_EQ(ReadHost("c/work/300.NDX"), std::string("\0\0\0\x82\x2C"
                                                    "\0\0\0\x83\x2C"
                                                    "\0\0\x40\x83\x2C"
                                                    "\0\0\0\x84\x2C",
                                                    20));
  // Message 2 is the only personal one; its header is block 4, as in the conference index. The
  // length is given because the literal begins with NULs, which would otherwise end the string at
  // once.
  EXPECT_EQ(ReadHost("c/work/PERSONAL.NDX"), std::string("\0\0\0\x83\x2C", 5));
}

TEST_F(MessagesFileTest, EmptyIndexesAreDeleted) {
  StartMessagesFile();
  StartPersonalIndex();
  StartIndex(7);
  FinishIndex();
  CloseMessagesFile();
  FinishPersonalIndex();
  EXPECT_FALSE(HostExists("c/work/007.NDX"));
  EXPECT_FALSE(HostExists("c/work/PERSONAL.NDX"));
  EXPECT_EQ(ReadHost("c/work/MESSAGES.DAT").size(), QwkBlockSize);
}

TEST_F(MessagesFileTest, LongTextHeaderIsCompletedAfterItsBlocksWentOut) {
  // 600 blocks of text push the header out of the write buffer before its
  // block count is known.
  const int lines = 600;
  std::string text = "\x18SOM0\r\n";
  // With its E3h each line fills one block exactly, and the changing letter would show a block
  // that landed in the wrong place.
  for (int i = 0; i < lines; ++i) text += std::string(127, static_cast<char>('a' + i % 26)) + "\r\n";
  text += "\x18SOM1\r\nnext\r\n";
  WriteHost("c/b/gtmsgs/00001.mes", text);
  StartMessagesFile();
  StartPersonalIndex();
  StartIndex(1);
  WriteMessage(1, Host(1), false, 1, 0, Reader);
  // A second message checks that appending goes on at the end of the file after the first header
  // was replaced.
  WriteMessage(1, Host(2), false, 2, 0, Reader);
  FinishIndex();
  CloseMessagesFile();
  FinishPersonalIndex();
  std::string dat = ReadHost("c/work/MESSAGES.DAT");
  // Banner, first header, 600 text blocks, then two blocks for the second message: 604 in all.
  ASSERT_EQ(dat.size(), QwkBlockSize * (1 + 1 + lines + 2));
  QwkHeader header;
  DecodeQwkHeader(reinterpret_cast<const uint8_t*>(dat.data()) + QwkBlockSize, header);
  EXPECT_EQ(header.QwkBlocks, "601   ");
  // Block 601 is the last text block; 599 % 26 is 1, so it holds the letter b.
  EXPECT_EQ(Block(dat, 1 + lines), std::string(127, 'a' + (lines - 1) % 26) + "\xE3");
  DecodeQwkHeader(reinterpret_cast<const uint8_t*>(dat.data()) + (2 + lines) * QwkBlockSize, header);
  EXPECT_EQ(header.QwkBlocks, "2     ");
  EXPECT_EQ(header.QwkLogical, 2);
  EXPECT_EQ(Block(dat, 3 + lines).substr(0, 5), "next\xE3");
}

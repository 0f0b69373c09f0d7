// The duplicate check of a packet's replies: what it learned of a board
// from earlier replies gives the answer a full pass over the board gives,
// with the records other nodes added since.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/dos/dos_test_fixture.h"
#include "rep/duplicate_scan.h"

namespace {

using DuplicateScanTest = DosDrivesTest;

MessageHeader Message(const std::string& subject, const std::string& time = "13:05") {
  MessageHeader header;
  header.From = "JOHN DOE";
  header.To = "All";
  header.Subject = subject;
  header.Date = "12-20-26";
  header.Time = time;
  return header;
}

std::string Records(const std::vector<MessageHeader>& headers) {
  std::string bytes;
  for (const MessageHeader& header : headers) {
    uint8_t record[MessageHeaderSize];
    EncodeMessageHeader(header, record);
    bytes.append(reinterpret_cast<const char*>(record), MessageHeaderSize);
  }
  return bytes;
}

TEST_F(DuplicateScanTest, AnswersAsAFullPassWithWhatOtherNodesAdded) {
  MessageHeader control;
  std::vector<MessageHeader> board = {control, Message("First"), Message("Second")};
  WriteHost("c/MESSAGE.CTL", Records(board));
  HeaderFile headers;
  ASSERT_EQ(DosOpenRecords(headers.File, "C:\\MESSAGE.CTL", MessageHeaderSize), DosOk);
  ForgetScannedBoards();
  struct Step {
    const char* what;
    std::vector<MessageHeader> added;  // by another node before the look
    uint32_t records;                  // the board's size at the look
    MessageHeader wanted;
    bool duplicate;
  } steps[] = {
      {"the first look reads the board", {}, 3, Message("Second"), true},
      {"a message not there", {}, 3, Message("Third"), false},
      {"the same fields but the time", {}, 3, Message("First", "13:06"), false},
      {"added by another node", {Message("Third")}, 4, Message("Third"), true},
      {"a record past the board's end is not looked at", {Message("Fourth")}, 4, Message("Fourth"), false},
      {"then it is", {}, 5, Message("Fourth"), true},
      {"known before", {}, 5, Message("First"), true},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.what);
    board.insert(board.end(), step.added.begin(), step.added.end());
    WriteHost("c/MESSAGE.CTL", Records(board));
    EXPECT_EQ(FindPacketDuplicate(headers, step.records, step.wanted, false), step.duplicate);
    EXPECT_EQ(FindDuplicate(headers, 0, step.records, step.wanted, false), step.duplicate);
  }
  // A board cut back (the sysop packed it) is read again from its start.
  board = {control, Message("Packed")};
  WriteHost("c/MESSAGE.CTL", Records(board));
  EXPECT_TRUE(FindPacketDuplicate(headers, 2, Message("Packed"), false));
  EXPECT_FALSE(FindPacketDuplicate(headers, 2, Message("Third"), false));
  // A new packet starts with nothing known.
  ForgetScannedBoards();
  EXPECT_TRUE(ScannedBoards.Boards.empty());
  EXPECT_EQ(DosClose(headers.File), DosOk);
}

}  // namespace

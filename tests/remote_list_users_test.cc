// L)ist over the caller's line: a user file of 50 callers, the head and
// rule, one line per caller (bold while in the door) and the paging.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "tests/caller_line.h"
#include "tests/program_runner.h"
#include "tools/gthost/le_bytes.h"

namespace {

// The door's user file NORDA.CTL, 220-byte records; the fields written here.
constexpr std::size_t RecordSize = 220;
// Byte offsets within one record. The 16-bit fields at 54, 56 and 58 lie back to back, so a wider
// write to one would spill into the next.
constexpr std::size_t NameAt = 1, LastCallAt = 32, CallsAt = 46, KbAt = 54, MessagesAt = 56, SpeedAt = 58,
                      OnlineAt = 64;

// Rows are filled by position, so the order of the members matters: {"PAT ONLINE", 7, 9600, 12, 3,
// 1} means 7 calls, speed 9600, 12 Kb, 3 messages, online. A row with a name alone keeps the
// defaults.
struct DoorUser {
  std::string Name;
  unsigned Calls = 1, Speed = 2400, Kb = 0, Messages = 0, Online = 0;
};

// Builds the file as a leading record marked "revision5" followed by one record per user, in the
// given order. User n, counted from 1, thus starts at n * 220, and 50 users make 51 * 220 = 11220
// bytes.
gthost::Bytes UserFile(const std::vector<DoorUser>& users) {
  gthost::Bytes file(RecordSize, 0);
  gthost::Put8(file, 0, 26);
  gthost::PutCounted(file, NameAt, 30, "revision5");
  for (const DoorUser& u : users) {
    gthost::Bytes record(RecordSize, 0);
    gthost::Put8(record, 0, 26);
    gthost::PutCounted(record, NameAt, 30, u.Name);
    // Date and time share one ten-character field with no blank between them; the list shows them
    // as two columns, 12-15 and 09:05.
    gthost::PutCounted(record, LastCallAt, 10, "12-1509:05");
    gthost::Put16(record, CallsAt, u.Calls);
    gthost::Put16(record, KbAt, u.Kb);
    gthost::Put16(record, MessagesAt, u.Messages);
    gthost::Put16(record, SpeedAt, u.Speed);
    gthost::Put8(record, OnlineAt, u.Online);
    file.insert(file.end(), record.begin(), record.end());
  }
  return file;
}

// Two digits for each number keep the names equally long, so a search for one cannot match the
// start of another.
std::string CallerName(int n) {
  char name[16];
  std::snprintf(name, sizeof name, "CALLER %02d", n);
  return name;
}

// Both separators end by resetting the attributes, which is why a bold row has to switch bold on
// again after each of them.
const std::string Wide = "\x1b[1m\x1b[31m \xB3 \x1b[0m";
const std::string Narrow = "\x1b[1m\x1b[31m\xB3 \x1b[0m";
const std::string MoreText = "More [\x1b[36my/n\x1b[33m]: \x1b[0m";

}  // namespace

TEST(RemoteListUsers, FiftyCallersOnPagesOf21And23) {
  SampleHost host = MakeSampleHost(RemoteCaller);
  // Record 1 is the caller's own; 2 has wide numbers and a name with two
  // blanks; 3 is in the door on another node.
  std::vector<DoorUser> users = {{"JOHN DOE"},
                                 {"JOHN  SMITH-JONES", 1234, 14400, 20480, 0, 0},
                                 {"PAT ONLINE", 7, 9600, 12, 3, 1}};
  // The number in the name is also the record number, so the names on a page tell which records it
  // holds.
  for (int n = 4; n <= 50; ++n) users.push_back({CallerName(n), unsigned(n), 2400, unsigned(n) * 10, 1, 0});
  gthost::Bytes file = UserFile(users);
  WriteHostFile(SamplePath(host, "GT/LINES") + "/NORDA.CTL", std::string(file.begin(), file.end()));

  Line line = StartDoorOnLine(host);
  ASSERT_GT(line.Door, 0);
  ASSERT_TRUE(ReadUntil(line, MenuPrompt)) << line.Received;
  size_t mark = line.Received.size();
  Type(line, "l\r");
  ASSERT_TRUE(ReadUntil(line, MoreText, mark)) << line.Received.substr(mark);
  std::string page = line.Received.substr(mark);
  // The reset and line end that close the rule are 6 bytes long; adding them to the position found
  // keeps them in the compared head.
  EXPECT_EQ(page.substr(0, page.find("\x1b[0m\r\n") + 6),
            "l\r\n\r\n\x1b[1m\x1b[33mDate  \x1b[31m\xB3\x1b[33m Time  \x1b[31m\xB3\x1b[33m In   \x1b[31m\xB3"
            "\x1b[33m Speed \x1b[31m\xB3\x1b[33m QwkDn  \x1b[31m\xB3\x1b[33m MsgUp \x1b[31m\xB3\x1b[33m Name\r\n"
            "\x1b[31m\xC4\xC4\xC4\xC4\xC4\xC4\xC5\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC5\xC4\xC4\xC4\xC4\xC4\xC4\xC5"
            "\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC5\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC5\xC4\xC4\xC4\xC4\xC4\xC4\xC4"
            "\xC5" + std::string(27, '\xC4') + "\x1b[0m\r\n");
  // The caller's own line comes first: in the door now, so bold.
  EXPECT_EQ(page.compare(page.find("John Doe") - 4, 18, "\x1b[1mJohn Doe\r\n\x1b[0m"), 0) << page;
  // The two blanks in the stored name come out as one, and the name in mixed case. The widest
  // numbers fill their columns: 1234, 14400, 20480k.
  EXPECT_NE(page.find("12-15" + Wide + "09:05" + Wide + "1234 " + Narrow + "14400 " + Narrow + "20480k " +
                      Narrow + "    0 " + Narrow + "John Smith-Jones\r\n"),
            std::string::npos) << page;
  // The same columns with short numbers, padded on the left: 7 takes four places, 12k six.
  EXPECT_NE(page.find("\r\n\x1b[1m12-15" + Wide + "\x1b[1m09:05" + Wide + "\x1b[1m   7 " + Narrow +
                      "\x1b[1m 9600 " + Narrow + "\x1b[1m   12k " + Narrow + "\x1b[1m    3 " + Narrow +
                      "\x1b[1mPat Online\r\n\x1b[0m"),
            std::string::npos) << page;
  // The head and the rule take two lines of the first page, which leaves 21 of its 23 for callers.
  EXPECT_NE(page.find("Caller 21\r\n"), std::string::npos);
  EXPECT_EQ(page.find("Caller 22"), std::string::npos);

  mark = line.Received.size();
  // Enter alone is taken as a yes.
  Type(line, "\r");
  ASSERT_TRUE(ReadUntil(line, MoreText, mark)) << line.Received.substr(mark);
  page = line.Received.substr(mark);
  EXPECT_EQ(page.find("Caller 21"), std::string::npos);
  EXPECT_NE(page.find("Caller 22\r\n"), std::string::npos);
  // The second page has no head, so it holds 23 callers: 22 to 44.
  EXPECT_NE(page.find("Caller 44\r\n"), std::string::npos);
  EXPECT_EQ(page.find("Caller 45"), std::string::npos);

  mark = line.Received.size();
  Type(line, "n\r");
  ASSERT_TRUE(ReadUntil(line, MenuPrompt, mark)) << line.Received.substr(mark);
  // Callers 45 to 50 were still to come; the N must lead back to the menu without them.
  EXPECT_EQ(line.Received.find("Caller 45", mark), std::string::npos);
  Type(line, "q\r");
  EXPECT_EQ(FinishDoor(line), 0);
}

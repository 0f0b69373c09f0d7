// The reply reader's formats and rules: number fields, text lines and
// their conversion, dates and weekdays, netmail addresses.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "rep/netmail_check.h"
#include "rep/process_reply.h"
#include "rep/reply_date.h"
#include "rep/reply_file.h"
#include "rep/reply_text.h"

namespace {

// Text blocks of 128 bytes from lines ended by E3h, the rest filled.
std::string Blocks(const std::string& text, char fill = ' ') {
  std::string blocks = text;
  blocks.resize((text.size() + 127) / 128 * 128, fill);
  return blocks;
}

}  // namespace

TEST(ReplyRules, NumberFieldsAreDigitsSurroundedByBlanks) {
  struct Case {
    std::string Field;
    bool Valid;
    uint32_t Value;
  } cases[] = {
      {"12     ", true, 12}, {"  12   ", true, 12}, {"     12", true, 12}, {"0      ", true, 0},
      {"       ", false, 0}, {"", false, 0},        {"1 2    ", false, 0}, {"-1     ", false, 0},
      {"+1     ", false, 0}, {"12a    ", false, 0}, {"1234567890", false, 0}, {"\x00""1     ", false, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.Field));
    uint32_t value = 99;
    EXPECT_EQ(ReadFieldNumber(c.Field, value), c.Valid);
    if (c.Valid) {
      EXPECT_EQ(value, c.Value);
    }
  }
}

TEST(ReplyRules, CleanReplyLineConvertsColoursAndControlCharacters) {
  struct Case {
    std::string Line;
    bool Strip;
    std::string Clean;
  } cases[] = {
      {"\xF9[1mhi", false, "\x1b[1mhi"},       {"\xFA[0m", false, "\x1b[0m"},
      {"\xF9x", false, "\xF9x"},               {"`[31m `x", false, "\x1b[31m `x"},
      {"\xF9[1m", true, "`[1m"},               {"\x1b[0m\xE9t\xC4", true, "`[0mit" "D"},
      {"`[31m", true, "`[31m"},                {std::string("a\0b\x18" "c\x1A", 6), false, "a~b~c~"},
      {"\x98x", true, "~x"},  // 98h loses its high bit and becomes 18h, then "~"
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.Line));
    EXPECT_EQ(CleanReplyLine(c.Line, c.Strip), c.Clean);
  }
}

TEST(ReplyRules, TextBlocksMakeLinesAcrossBlockBorders) {
  std::string first(120, 'a');
  std::string text = first + "\xE3" + std::string(20, 'b') + "\xE3.ORIGIN: x\xE3" + "last";
  EXPECT_EQ(ReplyLines(Blocks(text), false, false),
            (std::vector<std::string>{first, std::string(20, 'b'), "*ORIGIN: x", "last"}));
  EXPECT_EQ(ReplyLines(Blocks(text), true, false)[2], ".ORIGIN: x");

  // The last block's padding, blanks or NULs, is no line; a blank line
  // written by the reader stays.
  EXPECT_EQ(ReplyLines(Blocks("one\xE3\xE3two\xE3", '\0'), false, false),
            (std::vector<std::string>{"one", "", "two"}));
  // Blanks inside earlier blocks are text: only the last block is trimmed.
  std::string padded = "x" + std::string(127, ' ') + "y  \xE3";
  EXPECT_EQ(ReplyLines(Blocks(padded), false, false), (std::vector<std::string>{"x" + std::string(127, ' ') + "y  "}));
  EXPECT_TRUE(ReplyLines(Blocks(" "), false, false).empty());
  EXPECT_TRUE(ReplyLines("", false, false).empty());

  std::string longLine(300, 'z');
  EXPECT_EQ(ReplyLines(Blocks(longLine + "\xE3ok\xE3"), false, false),
            (std::vector<std::string>{std::string(255, 'z'), "ok"}));
}

TEST(ReplyRules, FirstTextLineEndsAtTheFirstLineEnd) {
  EXPECT_EQ(FirstTextLine(Blocks("->123/456\xE3text\xE3")), "->123/456");
  EXPECT_EQ(FirstTextLine(std::string(128, 'q')), std::string(127, 'q'));
  EXPECT_EQ(FirstTextLine(""), "");
}

TEST(ReplyRules, DatesTakeTheHostsFormAndTheRealWeekday) {
  EXPECT_EQ(HostDate("03-01-00"), " 3-01-00");
  EXPECT_EQ(HostDate("12/20/26"), "12-20-26");
  EXPECT_EQ(HostTime("09:05"), " 9:05");
  EXPECT_EQ(HostTime("13:05"), "13:05");
  struct Case {
    std::string Date;
    int Weekday;  // 1 Sunday .. 7 Saturday
  } cases[] = {
      {"12-20-26", 1},  // a Sunday in 2026
      {" 3-01-00", 4},  // 2000-03-01, a Wednesday
      {" 2-29-00", 3},  // the leap day of 2000
      {" 1-01-80", 3},  // 1980-01-01, a Tuesday
      {"12-31-99", 6},  // 1999-12-31, a Friday
      {" 1-01-79", 1},  // 2079-01-01, a Sunday
      {"xx-yy-zz", Weekday("00-00-00")},  // no numbers: no fault
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Date);
    EXPECT_EQ(Weekday(c.Date), c.Weekday);
  }
}

TEST(ReplyRules, NetmailAddressesHaveSevenCharactersWithTheSlashFourth) {
  struct Case {
    std::string Line;
    bool Address;
    uint16_t Net, Node;
  } cases[] = {
      {"123/456", true, 123, 456}, {"012/005", true, 12, 5}, {"12a/005", true, 0, 5},
      {"123/45", false, 0, 0},     {"1234/56", false, 0, 0}, {"123/4567", false, 0, 0},
      {"", false, 0, 0},           {"123 456", false, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Line);
    uint16_t net = 0, node = 0;
    EXPECT_EQ(ParseNetmailAddress(c.Line, net, node), c.Address);
    EXPECT_EQ(net, c.Net);
    EXPECT_EQ(node, c.Node);
  }
}

TEST(ReplyRules, OnlyTheThreeDoorNamesInCapitalsAreControlMessages) {
  for (const char* to : {"QMAIL", "NORDA", "VELKO"}) EXPECT_TRUE(IsControlAddressee(to)) << to;
  for (const char* to : {"Qmail", "QMAIL2", "SYSOP", ""}) EXPECT_FALSE(IsControlAddressee(to)) << to;
}

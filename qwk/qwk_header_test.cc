// The packet's message header: golden bytes from a host header, the status
// letters, and the every-reader addressee.
#include "qwk/qwk_header.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

// Each field needs a conversion: the date has a leading blank, the hour is 24 and the subject is
// one character too long.
MessageHeader HostHeader() {
  MessageHeader host;
  host.Number = 1234;
  host.From = "John Doe";
  host.To = "All";
  host.Subject = "Re: Modems and more modems";  // 26 characters, cut to 25
  host.Date = " 1-05-92";
  host.Time = "24:07";
  host.ReplyLink1 = 1300;  // a reply to it: not the reference
  return host;
}

}  // namespace

// Copies by count instead of stopping at a terminator, since a block has none.
std::string Text(const uint8_t* block, size_t offset, size_t width) {
  return std::string(reinterpret_cast<const char*>(block) + offset, width);
}

TEST(QwkHeaderBlock, GoldenBytes) {
  uint8_t block[QwkBlockSize];
  memset(block, 'x', QwkBlockSize);  // every byte is written
  // 300 is 012Ch and the logical number is 0102h, so each has two different bytes and a swapped
  // byte order would show.
  EncodeHostHeader(HostHeader(), 300, "JOHN DOE", 0x0102, 1200, block);
  EncodeQwkSize(3, '*', block);
  std::string expected = std::string(" ") + "1234   " + "01-05-92" + "00:07" +
                         "ALL                      " + "JOHN DOE                 " +
                         "Re: Modems and more modem" + std::string(12, ' ') + "1200    " +
                         "3     " + "\xE1" + "\x2C\x01" + "\x02\x01" + "*";
  ASSERT_EQ(expected.size(), QwkBlockSize);
  EXPECT_EQ(Text(block, 0, QwkBlockSize), expected);

  // Checks that a decoded header encodes to the same 128 bytes, padding included.
  QwkHeader back;
  DecodeQwkHeader(block, back);
  uint8_t again[QwkBlockSize];
  EncodeQwkHeader(back, again);
  EXPECT_EQ(Text(again, 0, QwkBlockSize), expected);
  EXPECT_EQ(back.QwkConference, 300);
  EncodeQwkSize(65535, ' ', again);  // a longer count over a shorter one
  // "65535" and one blank fill the six bytes of the count; the last blank is QwkNetTag, which
  // replaced the "*".
  EXPECT_EQ(Text(again, QwkLayout::Blocks, 6) + Text(again, QwkLayout::NetTag, 1), "65535  ");
}

TEST(QwkHeaderBlock, StatusReferenceAndEveryReader) {
  struct Case {
    uint8_t privacy;
    uint8_t flags;
    char status;
  } cases[] = {{1, 0, '+'}, {1, 0x11, '*'}, {0, 0x10, ' '}, {0, 1, '-'}, {2, 0, ' '}, {2, 1, '-'}};
  uint8_t block[QwkBlockSize];
  for (const Case& c : cases) {
    // One number names the failing case: privacy 1 with flags 11h shows as 256 + 17 = 273.
    SCOPED_TRACE(int{c.privacy} * 256 + c.flags);
    MessageHeader host = HostHeader();
    host.Privacy = c.privacy;
    host.Flags = c.flags;
    EncodeHostHeader(host, 0, "X", 1, 0, block);
    EXPECT_EQ(block[QwkLayout::Status], c.status);
  }
  MessageHeader host = HostHeader();
  // The hex escape ends at the "w", which is no hex digit, so the first byte is character 21.
  host.To = "\x15whoever";
  host.Time = " 9:05";
  EncodeHostHeader(host, 0, "Jane Roe", 1, 0, block);
  EXPECT_EQ(Text(block, QwkLayout::To, 25), "JANE ROE" + std::string(17, ' '));
  EXPECT_EQ(Text(block, QwkLayout::Time, 5), "09:05");
  EXPECT_EQ(Text(block, QwkLayout::Reference, 8), std::string(8, ' '));
}

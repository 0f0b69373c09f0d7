// The packet's message header: golden bytes from a host header, the status
// letters, and the every-reader addressee.
#include "qwk/qwk_header.h"

#include <gtest/gtest.h>

namespace {

MessageHeader HostHeader() {
  MessageHeader host;
  host.Number = 1234;
  host.From = "John Doe";
  host.To = "All";
  host.Subject = "Re: Modems and more modems";  // 26 characters, cut to 25
  host.Date = " 1-05-92";
  host.Time = "24:07";
  host.ReplyLink1 = 1200;
  return host;
}

}  // namespace

TEST(QwkHeaderBlock, GoldenBytes) {
  QwkHeader qwk = QwkHeaderFromHost(HostHeader(), 300, "JOHN DOE");
  qwk.QwkBlocks = "3";
  qwk.QwkLogical = 0x0102;
  qwk.QwkNetTag = '*';
  uint8_t block[QwkBlockSize];
  EncodeQwkHeader(qwk, block);
  std::string expected = std::string(" ") + "1234   " + "01-05-92" + "00:07" +
                         "ALL                      " + "JOHN DOE                 " +
                         "Re: Modems and more modem" + std::string(12, ' ') + "1200    " +
                         "3     " + "\xE1" + "\x2C\x01" + "\x02\x01" + "*";
  ASSERT_EQ(expected.size(), QwkBlockSize);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(block), QwkBlockSize), expected);

  QwkHeader back;
  DecodeQwkHeader(block, back);
  uint8_t again[QwkBlockSize];
  EncodeQwkHeader(back, again);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(again), QwkBlockSize), expected);
  EXPECT_EQ(back.QwkConference, 300);
}

TEST(QwkHeaderBlock, StatusReferenceAndEveryReader) {
  struct Case {
    uint8_t privacy;
    uint8_t flags;
    char status;
  } cases[] = {{1, 0, '+'}, {1, 0x11, '*'}, {0, 0x10, ' '}, {0, 1, '-'}, {2, 0, ' '}, {2, 1, '-'}};
  for (const Case& c : cases) {
    SCOPED_TRACE(int{c.privacy} * 256 + c.flags);
    MessageHeader host = HostHeader();
    host.Privacy = c.privacy;
    host.Flags = c.flags;
    EXPECT_EQ(QwkHeaderFromHost(host, 0, "X").QwkStatus, c.status);
  }
  MessageHeader host = HostHeader();
  host.To = "\x15whoever";
  host.ReplyLink1 = 0;
  host.Time = " 9:05";
  QwkHeader qwk = QwkHeaderFromHost(host, 0, "Jane Roe");
  EXPECT_EQ(qwk.QwkTo, "JANE ROE");
  EXPECT_EQ(qwk.QwkTime, "09:05");
  uint8_t block[QwkBlockSize];
  EncodeQwkHeader(qwk, block);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(block) + 108, 8), std::string(8, ' '));
}

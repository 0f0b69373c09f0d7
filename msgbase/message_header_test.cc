// MESSAGE.CTL records: field offsets, full name fields, and bytes kept as read.
#include "msgbase/message_header.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

TEST(MessageHeaderRecord, DecodesFieldsAtTheirOffsets) {
  uint8_t bytes[MessageHeaderSize] = {};
  bytes[0] = 0;
  bytes[1] = 0x34;
  // Low byte first: 34h, 12h must decode to 1234h.
  bytes[2] = 0x12;
  std::memcpy(bytes + 3, "ABCDEFGHIJKLMNOPQRSTUVWXYZ01234", 31);  // full field, no NUL
  // The zeroed array supplies the NUL that ends this name and the subject below.
  std::memcpy(bytes + 34, "\x15JOHN", 5);
  std::memcpy(bytes + 65, "Re: modems", 10);
  // Nine bytes take in the literal's own NUL, which fills the field; the time below does the same
  // with six.
  std::memcpy(bytes + 96, " 1-05-92", 9);
  bytes[105] = 0x02;
  std::memcpy(bytes + 107, "24:05", 6);
  bytes[116] = 0xCD;
  bytes[117] = 0xAB;
  bytes[118] = 1;
  bytes[119] = 0x10;
  bytes[120] = 7;
  bytes[124] = 9;
  bytes[126] = 3;
  MessageHeader header;
  DecodeMessageHeader(bytes, header);
  EXPECT_EQ(header.Number, 0x1234);
  // Exactly 31 characters: decoding must stop at the field's width and not run on into the 15h
  // that opens To.
  EXPECT_EQ(header.From, "ABCDEFGHIJKLMNOPQRSTUVWXYZ01234");
  EXPECT_EQ(header.To, "\x15JOHN");
  EXPECT_EQ(header.Subject, "Re: modems");
  EXPECT_EQ(header.Date, " 1-05-92");
  EXPECT_EQ(header.NetmailNet, 2);
  EXPECT_EQ(header.Time, "24:05");
  EXPECT_EQ(header.NetmailNode, 0xABCD);
  EXPECT_EQ(header.Privacy, 1);
  EXPECT_EQ(header.Flags, 0x10);
  EXPECT_EQ(header.ReplyLink1, 7);
  EXPECT_EQ(header.ReplyLink3, 9);
  EXPECT_EQ(header.ReplyTo, 3);
}

TEST(MessageHeaderRecord, RewritingKeepsUnchangedBytes) {
  uint8_t bytes[MessageHeaderSize];
  // Setting 40h leaves no byte zero, so any byte lost or cleared in rewriting shows up, the spare
  // ones and the date's ninth included.
  for (size_t i = 0; i < MessageHeaderSize; ++i) bytes[i] = static_cast<uint8_t>(i | 0x40);
  bytes[3 + 4] = 0;  // From "CDEF" with the host's leftovers after its NUL
  MessageHeader header;
  DecodeMessageHeader(bytes, header);
  header.Flags |= FlagReceived;
  uint8_t again[MessageHeaderSize];
  EncodeMessageHeader(header, again);
  bytes[119] |= FlagReceived;
  EXPECT_EQ(std::vector<uint8_t>(bytes, bytes + MessageHeaderSize),
            std::vector<uint8_t>(again, again + MessageHeaderSize));
  // A changed name is stored cut to 31 and NUL-filled.
  header.To = "All";
  // Raw still holds the record as first read, so this encoding starts from the original bytes
  // again and To is the only text that differs.
  EncodeMessageHeader(header, again);
  // The explicit length 5 keeps the two NULs in the comparison; those bytes held 65h and 66h
  // before.
  EXPECT_EQ(std::string(reinterpret_cast<char*>(again + 34), 5), std::string("All\0\0", 5));
  // Subject begins right after To's 31 bytes, so this shows the NUL fill stopping at offset 64.
  EXPECT_EQ(again[65], bytes[65]);
}

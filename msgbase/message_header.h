// MessageHeader: one 128-byte record of a board's MESSAGE.CTL. Record 0 is
// the board's control record; record k holds message BaseNumber + k.
//
// Layout (integers little-endian; names NUL-terminated unless the field is
// full):
//   offset size field
//        0    1 Status       0 live; anything else keeps it out of packets
//        1    2 Number       message number (unsigned)
//        3   31 From
//       34   31 To           first character 15h: addressed to every reader
//       65   31 Subject
//       96    9 Date         "MM-DD-YY" + NUL, month's leading zero a blank
//      105    2 NetmailNet   destination net of a netmail, else 0
//      107    6 Time         "HH:MM" + NUL, hour's leading zero a blank, 24 = 00
//      113    1 Weekday      1 Sunday .. 7 Saturday
//      114    1 (0 when posted)
//      115    1 (0 when posted)
//      116    2 NetmailNode  netmail node, or a net-status poster's name hash
//      118    1 Privacy      1 private, 0 public, 2 public under option K
//      119    1 Flags        bit 0 received; bit 4 left alone by MBAGGER
//      120    2 ReplyLink1   first reply, 0 if none
//      122    2 ReplyLink2
//      124    2 ReplyLink3   third reply, or a net-status poster's name hash
//      126    2 ReplyTo      message this one answers
#pragma once

#include <array>
#include <cstdint>
#include <string>

constexpr uint32_t MessageHeaderSize = 128;

namespace HeaderLayout {
constexpr size_t Status = 0;
constexpr size_t Number = 1;
constexpr size_t From = 3;
constexpr size_t To = 34;
constexpr size_t Subject = 65;
constexpr size_t NameWidth = 31;
constexpr size_t Date = 96;
constexpr size_t DateWidth = 9;     // eight characters and a NUL
constexpr size_t DateText = 8;
constexpr size_t NetmailNet = 105;
constexpr size_t Time = 107;
constexpr size_t TimeWidth = 6;     // five characters and a NUL
constexpr size_t TimeText = 5;
constexpr size_t Weekday = 113;
constexpr size_t Spare1 = 114;
constexpr size_t Spare2 = 115;
constexpr size_t NetmailNode = 116;
constexpr size_t Privacy = 118;
constexpr size_t Flags = 119;
constexpr size_t ReplyLink1 = 120;
constexpr size_t ReplyLink2 = 122;
constexpr size_t ReplyLink3 = 124;
constexpr size_t ReplyTo = 126;
static_assert(ReplyTo + 2 == MessageHeaderSize);
}  // namespace HeaderLayout

constexpr uint8_t FlagReceived = 0x01;  // Flags bit 0: the addressee has it
constexpr uint8_t FlagBagged = 0x10;    // Flags bit 4: MBAGGER leaves it alone
constexpr uint8_t PrivacyPrivate = 1;
constexpr char EveryReaderMark = 0x15;  // first character of To: every reader

struct MessageHeader {
  std::array<uint8_t, MessageHeaderSize> Raw{};  // the record as read
  uint8_t Status = 0;
  uint16_t Number = 0;        // 1234
  std::string From;           // "JOHN DOE", up to 31
  std::string To;             // "All"
  std::string Subject;        // "Re: modems"
  std::string Date;           // " 1-05-92": always eight characters as stored
  uint16_t NetmailNet = 0;
  std::string Time;           // " 9:05": always five characters as stored
  uint8_t Weekday = 0;
  uint16_t NetmailNode = 0;
  uint8_t Privacy = 0;
  uint8_t Flags = 0;
  uint16_t ReplyLink1 = 0;
  uint16_t ReplyLink2 = 0;
  uint16_t ReplyLink3 = 0;
  uint16_t ReplyTo = 0;
};

void DecodeMessageHeader(const uint8_t* bytes, MessageHeader& header);

// Writes the fields over header.Raw's bytes (other bytes kept) into bytes.
// Names are stored cut to 31 and NUL-filled; Date and Time likewise in
// their 9 and 6 bytes.
void EncodeMessageHeader(const MessageHeader& header, uint8_t* bytes);

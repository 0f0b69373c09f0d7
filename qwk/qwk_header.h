// QwkHeader: the 128-byte block that opens every message of MESSAGES.DAT
// (and of a reply packet's message file). Text fields are plain characters
// padded with blanks, no terminator; numbers in text fields are decimal,
// left-aligned.
//
//   offset size field
//        0    1 QwkStatus      "+" private new, "*" private received,
//                              " " public new, "-" public received
//        1    7 QwkNumber      message number ("1234   ")
//        8    8 QwkDate        "MM-DD-YY"
//       16    5 QwkTime        "HH:MM"
//       21   25 QwkTo          upper case
//       46   25 QwkFrom        upper case
//       71   25 QwkSubject     case kept
//       96   12 QwkPassword    blanks
//      108    8 QwkReference   message replied to, blanks when none
//      116    6 QwkBlocks      blocks of the message, header included
//      122    1 QwkActive      E1h
//      123    2 QwkConference  conference number, little-endian
//      125    2 QwkLogical     position in the packet, 1 for the first
//      127    1 QwkNetTag      "*" when the text holds a tear or kludge line
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "msgbase/message_header.h"

constexpr uint32_t QwkBlockSize = 128;

namespace QwkLayout {
constexpr size_t Status = 0;
constexpr size_t Number = 1;
constexpr size_t NumberWidth = 7;
constexpr size_t Date = 8;
constexpr size_t DateWidth = 8;
constexpr size_t Time = 16;
constexpr size_t TimeWidth = 5;
constexpr size_t To = 21;
constexpr size_t From = 46;
constexpr size_t Subject = 71;
constexpr size_t NameWidth = 25;
constexpr size_t Password = 96;
constexpr size_t PasswordWidth = 12;
constexpr size_t Reference = 108;
constexpr size_t ReferenceWidth = 8;
constexpr size_t Blocks = 116;
constexpr size_t BlocksWidth = 6;
constexpr size_t Active = 122;
constexpr size_t Conference = 123;
constexpr size_t Logical = 125;
constexpr size_t NetTag = 127;
static_assert(NetTag + 1 == QwkBlockSize);
}  // namespace QwkLayout

constexpr uint8_t QwkActiveMark = 0xE1;

struct QwkHeader {
  char QwkStatus = ' ';
  std::string QwkNumber;     // "1234"
  std::string QwkDate;       // "01-05-92"
  std::string QwkTime;       // "09:05"
  std::string QwkTo;         // "JOHN DOE"
  std::string QwkFrom;
  std::string QwkSubject;
  std::string QwkPassword;   // blanks in a download
  std::string QwkReference;  // "1200", "" when none
  std::string QwkBlocks;     // "3"
  uint8_t QwkActive = QwkActiveMark;
  uint16_t QwkConference = 0;
  uint16_t QwkLogical = 0;
  char QwkNetTag = ' ';
};

// Each text field cut to its width and padded with blanks.
void EncodeQwkHeader(const QwkHeader& header, uint8_t* block);
// QwkBlocks and QwkNetTag alone, into a block encoded before: what a writer
// knows only once the text is written.
void EncodeQwkSize(uint32_t blocks, char netTag, uint8_t* block);
// Text fields as they stand in the block, blanks included.
void DecodeQwkHeader(const uint8_t* block, QwkHeader& header);

// A name of the host's record (To, From, Subject) as the packet's header
// holds it: cut to NameWidth.
std::string_view QwkName(const std::string& host);

// The packet's header block for a host message of conference n, straight
// from the host's record: status from Privacy and the received bit, date
// and time with their leading blanks as "0" (hour 24 as 00), To and From
// upper-cased (To of every reader as userName), the message it answers as
// the reference (blank for 0), no password, QwkNetTag blank. QwkBlocks is
// left blank for the writer (EncodeQwkSize).
void EncodeHostHeader(const MessageHeader& host, int conference, std::string_view userName,
                      uint16_t logical, uint16_t reference, uint8_t* block);

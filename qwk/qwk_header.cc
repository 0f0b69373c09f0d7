// Encoding, decoding and filling QWK message headers.
#include "qwk/qwk_header.h"

#include <algorithm>

#include "common/le_fields.h"
#include "common/text.h"

namespace L = QwkLayout;

namespace {

void PutPadded(uint8_t* block, size_t offset, size_t width, const std::string& text) {
  size_t length = std::min(width, text.size());
  std::copy_n(text.begin(), length, block + offset);
  std::fill(block + offset + length, block + offset + width, ' ');
}

std::string GetPadded(const uint8_t* block, size_t offset, size_t width) {
  return std::string(reinterpret_cast<const char*>(block + offset), width);
}

// A leading blank of the host's date or time written as "0".
std::string LeadingZero(std::string text) {
  if (!text.empty() && text[0] == ' ') text[0] = '0';
  return text;
}

char StatusOf(const MessageHeader& host) {
  bool isPrivate = host.Privacy == PrivacyPrivate;
  bool received = host.Flags & FlagReceived;
  if (isPrivate) return received ? '*' : '+';
  return received ? '-' : ' ';
}

}  // namespace

void EncodeQwkHeader(const QwkHeader& header, uint8_t* block) {
  PutU8(block, L::Status, static_cast<uint8_t>(header.QwkStatus));
  PutPadded(block, L::Number, L::NumberWidth, header.QwkNumber);
  PutPadded(block, L::Date, L::DateWidth, header.QwkDate);
  PutPadded(block, L::Time, L::TimeWidth, header.QwkTime);
  PutPadded(block, L::To, L::NameWidth, header.QwkTo);
  PutPadded(block, L::From, L::NameWidth, header.QwkFrom);
  PutPadded(block, L::Subject, L::NameWidth, header.QwkSubject);
  PutPadded(block, L::Password, L::PasswordWidth, header.QwkPassword);
  PutPadded(block, L::Reference, L::ReferenceWidth, header.QwkReference);
  PutU8(block, L::Active, header.QwkActive);
  PutU16(block, L::Conference, header.QwkConference);
  PutU16(block, L::Logical, header.QwkLogical);
  EncodeQwkSize(header, block);
}

void EncodeQwkSize(const QwkHeader& header, uint8_t* block) {
  PutPadded(block, L::Blocks, L::BlocksWidth, header.QwkBlocks);
  PutU8(block, L::NetTag, static_cast<uint8_t>(header.QwkNetTag));
}

void DecodeQwkHeader(const uint8_t* block, QwkHeader& header) {
  header.QwkStatus = static_cast<char>(GetU8(block, L::Status));
  header.QwkNumber = GetPadded(block, L::Number, L::NumberWidth);
  header.QwkDate = GetPadded(block, L::Date, L::DateWidth);
  header.QwkTime = GetPadded(block, L::Time, L::TimeWidth);
  header.QwkTo = GetPadded(block, L::To, L::NameWidth);
  header.QwkFrom = GetPadded(block, L::From, L::NameWidth);
  header.QwkSubject = GetPadded(block, L::Subject, L::NameWidth);
  header.QwkPassword = GetPadded(block, L::Password, L::PasswordWidth);
  header.QwkReference = GetPadded(block, L::Reference, L::ReferenceWidth);
  header.QwkBlocks = GetPadded(block, L::Blocks, L::BlocksWidth);
  header.QwkActive = GetU8(block, L::Active);
  header.QwkConference = GetU16(block, L::Conference);
  header.QwkLogical = GetU16(block, L::Logical);
  header.QwkNetTag = static_cast<char>(GetU8(block, L::NetTag));
}

QwkHeader QwkHeaderFromHost(const MessageHeader& host, int conference, const std::string& userName) {
  QwkHeader qwk;
  qwk.QwkStatus = StatusOf(host);
  qwk.QwkNumber = IntToText(host.Number);
  qwk.QwkDate = LeadingZero(host.Date);
  std::string time = LeadingZero(host.Time);
  if (time.compare(0, 2, "24") == 0) time.replace(0, 2, "00");
  qwk.QwkTime = time;
  std::string to = CutText(host.To, L::NameWidth);
  bool everyReader = !to.empty() && to[0] == EveryReaderMark;
  qwk.QwkTo = UpperCase(everyReader ? userName : to);
  qwk.QwkFrom = UpperCase(CutText(host.From, L::NameWidth));
  qwk.QwkSubject = CutText(host.Subject, L::NameWidth);
  qwk.QwkPassword = "";
  qwk.QwkReference = host.ReplyLink1 == 0 ? "" : IntToText(host.ReplyLink1);
  qwk.QwkConference = static_cast<uint16_t>(conference);
  qwk.QwkNetTag = ' ';
  return qwk;
}

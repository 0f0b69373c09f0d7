// Encoding, decoding and filling QWK message headers.
#include "qwk/qwk_header.h"

#include <algorithm>
#include <charconv>
#include <cstring>

#include "common/le_fields.h"
#include "common/text.h"

namespace L = QwkLayout;

namespace {

// Into a block filled with blanks: text cut to its field's width.
void PutText(uint8_t* block, size_t offset, size_t width, std::string_view text) {
  // Only the text's own bytes are written and no terminator follows, so the blanks already in the
  // field serve as its padding. Without the earlier fill, old bytes would show after a short text.
  memcpy(block + offset, text.data(), std::min(width, text.size()));
}

// Works like PutText, with ToUpper applied to each byte as it is stored: "John Doe" in a field of
// 25 writes 8 bytes and leaves 17 blanks.
void PutUpperText(uint8_t* block, size_t offset, size_t width, std::string_view text) {
  size_t length = std::min(width, text.size());
  for (size_t i = 0; i < length; ++i) block[offset + i] = static_cast<uint8_t>(ToUpper(text[i]));
}

// Decimal, left-aligned; the widths hold any 16-bit number.
void PutNumber(uint8_t* block, size_t offset, size_t width, unsigned value) {
  // to_chars writes digits alone, with no terminator or padding: 1234 in a width of 7 leaves the
  // three blanks after it untouched.
  char* at = reinterpret_cast<char*>(block + offset);
  std::to_chars(at, at + width, value);
}

// The host's date or time with a leading blank written as "0".
void PutLeadingZero(uint8_t* block, size_t offset, size_t width, const std::string& host) {
  // The text goes in first and its first byte is then overwritten, so " 1-05-92" ends as
  // "01-05-92". An empty host text leaves the field blank.
  PutText(block, offset, width, host);
  if (!host.empty() && host[0] == ' ') block[offset] = '0';
}

// Takes the full width by count, so trailing blanks stay in the result and encoding it again gives
// the same bytes.
std::string GetPadded(const uint8_t* block, size_t offset, size_t width) {
  return std::string(reinterpret_cast<const char*>(block + offset), width);
}

// Only PrivacyPrivate counts as private; another value, such as 2, gets the public letters.
char StatusOf(const MessageHeader& host) {
  bool isPrivate = host.Privacy == PrivacyPrivate;
  bool received = host.Flags & FlagReceived;
  if (isPrivate) return received ? '*' : '+';
  return received ? '-' : ' ';
}

}  // namespace

// The result is a view into host, so it must not outlive that string.
std::string_view QwkName(const std::string& host) { return std::string_view(host).substr(0, L::NameWidth); }

void EncodeQwkHeader(const QwkHeader& header, uint8_t* block) {
  memset(block, ' ', QwkBlockSize);
  PutU8(block, L::Status, static_cast<uint8_t>(header.QwkStatus));
  PutText(block, L::Number, L::NumberWidth, header.QwkNumber);
  PutText(block, L::Date, L::DateWidth, header.QwkDate);
  PutText(block, L::Time, L::TimeWidth, header.QwkTime);
  PutText(block, L::To, L::NameWidth, header.QwkTo);
  PutText(block, L::From, L::NameWidth, header.QwkFrom);
  PutText(block, L::Subject, L::NameWidth, header.QwkSubject);
  PutText(block, L::Password, L::PasswordWidth, header.QwkPassword);
  PutText(block, L::Reference, L::ReferenceWidth, header.QwkReference);
  PutText(block, L::Blocks, L::BlocksWidth, header.QwkBlocks);
  PutU8(block, L::Active, header.QwkActive);
  PutU16(block, L::Conference, header.QwkConference);
  PutU16(block, L::Logical, header.QwkLogical);
  PutU8(block, L::NetTag, static_cast<uint8_t>(header.QwkNetTag));
}

// The field is blanked first because it may hold an older count: 3 written straight over "65535"
// would read "35535".
void EncodeQwkSize(uint32_t blocks, char netTag, uint8_t* block) {
  memset(block + L::Blocks, ' ', L::BlocksWidth);
  char* at = reinterpret_cast<char*>(block + L::Blocks);
  std::to_chars(at, at + L::BlocksWidth, blocks);  // six digits: more blocks than a packet holds
  PutU8(block, L::NetTag, static_cast<uint8_t>(netTag));
}

// Uses the same offsets as EncodeQwkHeader, and the fields cover all 128 bytes, so decoding and
// encoding again loses nothing.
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

// Clears the whole block first, so EncodeQwkSize must run after this call; a count written before
// it would be wiped.
void EncodeHostHeader(const MessageHeader& host, int conference, std::string_view userName,
                      uint16_t logical, uint16_t reference, uint8_t* block) {
  memset(block, ' ', QwkBlockSize);
  PutU8(block, L::Status, static_cast<uint8_t>(StatusOf(host)));
  PutNumber(block, L::Number, L::NumberWidth, host.Number);
  PutLeadingZero(block, L::Date, L::DateWidth, host.Date);
  PutLeadingZero(block, L::Time, L::TimeWidth, host.Time);
  // Must follow PutLeadingZero, which fills the field: "24:07" becomes "00:07". Testing the block
  // instead of host.Time needs no length check, since an empty time has left blanks there.
  if (block[L::Time] == '2' && block[L::Time + 1] == '4') block[L::Time] = block[L::Time + 1] = '0';
  std::string_view to = QwkName(host.To);
  // The mark counts only as the first character, and whatever follows it in To is dropped in
  // favour of userName.
  bool everyReader = !to.empty() && to[0] == EveryReaderMark;
  PutUpperText(block, L::To, L::NameWidth, everyReader ? userName : to);
  PutUpperText(block, L::From, L::NameWidth, QwkName(host.From));
  PutText(block, L::Subject, L::NameWidth, QwkName(host.Subject));
  if (reference != 0) PutNumber(block, L::Reference, L::ReferenceWidth, reference);
  PutU8(block, L::Active, QwkActiveMark);
  PutU16(block, L::Conference, static_cast<uint16_t>(conference));
  PutU16(block, L::Logical, logical);
}

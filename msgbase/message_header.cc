// Decoding and encoding of MESSAGE.CTL records.
#include "msgbase/message_header.h"

#include <algorithm>

#include "common/le_fields.h"

namespace L = HeaderLayout;

namespace {

// Stores a text field only when it changed, so that the bytes after the NUL
// of an unchanged field stay exactly as the host wrote them.
void PutChangedText(uint8_t* bytes, size_t offset, size_t width, const std::string& text,
                    const std::string& asRead) {
  // With From stored as "CDEF", a NUL and old bytes, an unchanged "CDEF" writes nothing, while
  // "CDE" rewrites the whole field.
  if (text != asRead) PutFixedText(bytes, offset, width, text);
}

// Takes exactly n bytes, NULs included, just as decoding fills Date and Time, so an untouched
// value compares equal even when the stored text is damaged.
std::string RawText(const uint8_t* bytes, size_t offset, size_t n) {
  return std::string(reinterpret_cast<const char*>(bytes + offset), n);
}

}  // namespace

// Reads 128 bytes from the caller's buffer and overwrites every member, so one header can serve
// for record after record.
void DecodeMessageHeader(const uint8_t* bytes, MessageHeader& header) {
  // Encoding needs this copy twice: as the base of the new record and to tell which texts have
  // changed.
  std::copy_n(bytes, MessageHeaderSize, header.Raw.begin());
  header.Status = GetU8(bytes, L::Status);
  header.Number = GetU16(bytes, L::Number);
  AssignFixedText(header.From, bytes, L::From, L::NameWidth);
  AssignFixedText(header.To, bytes, L::To, L::NameWidth);
  AssignFixedText(header.Subject, bytes, L::Subject, L::NameWidth);
  header.Date.assign(reinterpret_cast<const char*>(bytes + L::Date), L::DateText);
  header.NetmailNet = GetU16(bytes, L::NetmailNet);
  header.Time.assign(reinterpret_cast<const char*>(bytes + L::Time), L::TimeText);
  header.Weekday = GetU8(bytes, L::Weekday);
  header.NetmailNode = GetU16(bytes, L::NetmailNode);
  header.Privacy = GetU8(bytes, L::Privacy);
  header.Flags = GetU8(bytes, L::Flags);
  header.ReplyLink1 = GetU16(bytes, L::ReplyLink1);
  header.ReplyLink2 = GetU16(bytes, L::ReplyLink2);
  header.ReplyLink3 = GetU16(bytes, L::ReplyLink3);
  header.ReplyTo = GetU16(bytes, L::ReplyTo);
}

void EncodeMessageHeader(const MessageHeader& header, uint8_t* bytes) {
  const uint8_t* raw = header.Raw.data();
  // This must come before the field writes, which it would otherwise undo. It alone carries over
  // the bytes without a member: 114, 115 and whatever follows a text's NUL.
  std::copy(header.Raw.begin(), header.Raw.end(), bytes);
  PutU8(bytes, L::Status, header.Status);
  PutU16(bytes, L::Number, header.Number);
  // The comparison is with the name decoded again from Raw, so a name changed and then set back
  // still counts as unchanged.
  PutChangedText(bytes, L::From, L::NameWidth, header.From, GetFixedText(raw, L::From, L::NameWidth));
  PutChangedText(bytes, L::To, L::NameWidth, header.To, GetFixedText(raw, L::To, L::NameWidth));
  PutChangedText(bytes, L::Subject, L::NameWidth, header.Subject,
                 GetFixedText(raw, L::Subject, L::NameWidth));
  // Eight characters are compared but nine bytes written, so a changed date also renews its
  // closing NUL; Time does the same with five and six.
  PutChangedText(bytes, L::Date, L::DateWidth, header.Date, RawText(raw, L::Date, L::DateText));
  PutU16(bytes, L::NetmailNet, header.NetmailNet);
  PutChangedText(bytes, L::Time, L::TimeWidth, header.Time, RawText(raw, L::Time, L::TimeText));
  PutU8(bytes, L::Weekday, header.Weekday);
  PutU16(bytes, L::NetmailNode, header.NetmailNode);
  PutU8(bytes, L::Privacy, header.Privacy);
  PutU8(bytes, L::Flags, header.Flags);
  PutU16(bytes, L::ReplyLink1, header.ReplyLink1);
  PutU16(bytes, L::ReplyLink2, header.ReplyLink2);
  PutU16(bytes, L::ReplyLink3, header.ReplyLink3);
  PutU16(bytes, L::ReplyTo, header.ReplyTo);
}

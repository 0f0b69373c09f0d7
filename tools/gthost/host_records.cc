// Encoding and decoding of the host's records, field by field.
#include "tools/gthost/host_records.h"

#include <array>

namespace gthost {

namespace {

// Bytes the door does not use get a pattern, so that a record written back
// with a changed unused byte shows at once.
Bytes PatternFilled(std::size_t size, unsigned seed) {
  // Byte i is (7i + 31 seed + 0x41) mod 256: seed 0 starts 41h, 48h and seed 1 starts 60h, 67h.
  // Neighbouring seeds therefore differ at every offset, while seeds 256 apart give the same
  // pattern.
  Bytes b(size);
  for (std::size_t i = 0; i < size; ++i) b[i] = static_cast<std::uint8_t>((i * 7 + seed * 31 + 0x41) & 0xFF);
  return b;
}

// The eight one-byte switches of a settings record, in their stored order
// (for reading from a const record or writing into one).
template <typename Settings>
auto SwitchesOf(Settings& s) {
  // The array holds pointers into s, so it must not outlive s. EncodeSettings and DecodeSettings
  // both index it, so a swapped pair here would still survive a round trip but would change the
  // meaning of the bytes in the file.
  const auto switches = std::array{&s.online,   &s.unattended,     &s.scanUploads,        &s.scanBulletins,
                                   &s.newsMode, &s.welcomeGoodbye, &s.zeroMessagePackets, &s.ownMessages};
  static_assert(switches.size() == kSetSwitchCount);
  return switches;
}

}  // namespace

Bytes EncodeUser(const HostUser& u) {
  // The pattern goes in first and the known fields are written over it; filling later would
  // destroy them. The seed is the user number, so the unused bytes also tell records apart.
  Bytes b = PatternFilled(kUserRecordSize, u.number);
  Put8(b, 0, 0);
  PutFixed(b, kUserName, 31, u.name);
  PutFixed(b, kUserPassword, 30, u.password);
  Put16(b, kUserCredits, u.credits);
  Put16(b, kUserCreditsSpent, u.creditsSpent);
  PutFixed(b, kUserInfo, 31, u.info);
  PutFixed(b, kUserPhone, 32, u.phone);
  // The cast keeps a character above 7Fh from being sign-extended to a large unsigned value where
  // char is signed.
  Put8(b, kUserLevel, static_cast<unsigned char>(u.level));
  Put16(b, kUserDownloadKb, u.downloadKb);
  Put16(b, kUserDownloadFiles, u.downloadFiles);
  Put32(b, kUserNumber, u.number);
  PutFixed(b, kUserPidTag, 10, u.pidTag);
  Put16(b, kUserTimeBank, u.timeBank);
  Put16(b, kUserDownloadKb2, u.downloadKb2);
  Put16(b, kUserBankDeposited, u.bankDeposited);
  Put16(b, kUserBankDeducted, u.bankDeducted);
  return b;
}

// The status byte and the bytes outside the table are not kept. Encoding the result again writes
// status 0 and the pattern for u.number in their place.
HostUser DecodeUser(const Bytes& b) {
  HostUser u;
  u.name = GetFixed(b, kUserName, 31);
  u.password = GetFixed(b, kUserPassword, 30);
  u.credits = Get16(b, kUserCredits);
  u.creditsSpent = Get16(b, kUserCreditsSpent);
  u.info = GetFixed(b, kUserInfo, 31);
  u.phone = GetFixed(b, kUserPhone, 32);
  u.level = static_cast<char>(Get8(b, kUserLevel));
  u.downloadKb = Get16(b, kUserDownloadKb);
  u.downloadFiles = Get16(b, kUserDownloadFiles);
  u.number = Get32(b, kUserNumber);
  u.pidTag = GetFixed(b, kUserPidTag, 10);
  u.timeBank = Get16(b, kUserTimeBank);
  u.downloadKb2 = Get16(b, kUserDownloadKb2);
  u.bankDeposited = Get16(b, kUserBankDeposited);
  u.bankDeducted = Get16(b, kUserBankDeducted);
  return u;
}

Bytes EncodeMember(const BoardMember& m) {
  // Starting from zeros takes care of the gaps at 3, 12 and 14, which the layout wants zero and no
  // Put call touches.
  Bytes b(kUserMsgRecordSize, 0);
  Put8(b, kMemberFree, m.free);
  Put16(b, kMemberLastRead, m.lastRead);
  Put32(b, kMemberUserNumber, m.userNumber);
  Put16(b, kMemberHash, m.hash);
  Put8(b, kMemberPending, m.pending);
  return b;
}

BoardMember DecodeMember(const Bytes& b) {
  // The values are matched to BoardMember by position, so this list must follow the order in which
  // the struct declares its fields.
  return BoardMember{Get8(b, kMemberFree), Get16(b, kMemberLastRead), Get32(b, kMemberUserNumber),
                     Get16(b, kMemberHash), Get8(b, kMemberPending)};
}

Bytes EncodeMessage(const MessageHeader& h) {
  Bytes b(kMessageRecordSize, 0);
  Put8(b, kMsgStatus, h.status);
  Put16(b, kMsgNumber, h.number);
  PutFixed(b, kMsgFrom, kMsgNameWidth, h.from);
  PutFixed(b, kMsgTo, kMsgNameWidth, h.to);
  PutFixed(b, kMsgSubject, kMsgNameWidth, h.subject);
  // The field is nine bytes, eight characters and a NUL. DecodeMessage reads just the eight; the
  // time is handled the same way with six and five.
  PutFixed(b, kMsgDate, 9, h.date);
  Put16(b, kMsgNetmailNet, h.netmailNet);
  PutFixed(b, kMsgTime, 6, h.time);
  Put8(b, kMsgWeekday, h.weekday);
  Put16(b, kMsgNetmailNode, h.netmailNode);
  Put8(b, kMsgPrivacy, h.privacy);
  Put8(b, kMsgFlags, h.flags);
  Put16(b, kMsgReplyLink1, h.replyLink1);
  Put16(b, kMsgReplyLink2, h.replyLink2);
  Put16(b, kMsgReplyLink3, h.replyLink3);
  Put16(b, kMsgReplyTo, h.replyTo);
  return b;
}

MessageHeader DecodeMessage(const Bytes& b) {
  MessageHeader h;
  h.status = Get8(b, kMsgStatus);
  h.number = Get16(b, kMsgNumber);
  h.from = GetFixed(b, kMsgFrom, kMsgNameWidth);
  h.to = GetFixed(b, kMsgTo, kMsgNameWidth);
  h.subject = GetFixed(b, kMsgSubject, kMsgNameWidth);
  h.date = GetFixed(b, kMsgDate, 8);
  h.netmailNet = Get16(b, kMsgNetmailNet);
  h.time = GetFixed(b, kMsgTime, 5);
  h.weekday = Get8(b, kMsgWeekday);
  h.netmailNode = Get16(b, kMsgNetmailNode);
  h.privacy = Get8(b, kMsgPrivacy);
  h.flags = Get8(b, kMsgFlags);
  h.replyLink1 = Get16(b, kMsgReplyLink1);
  h.replyLink2 = Get16(b, kMsgReplyLink2);
  h.replyLink3 = Get16(b, kMsgReplyLink3);
  h.replyTo = Get16(b, kMsgReplyTo);
  return h;
}

Bytes EncodeControlRecord(unsigned baseNumber) {
  Bytes b(kMessageRecordSize, 0);
  // The number field carries the base here, not a message number: with base 100, record 1 is
  // message 101.
  Put16(b, kMsgNumber, baseNumber);
  return b;
}

Bytes EncodeFile(const FileEntry& f) {
  Bytes b(kFileRecordSize, 0);
  PutFixed(b, kFileName, 31, f.name);
  PutFixed(b, kFileFolder, 61, f.folder);
  Put32(b, kFileTagNumber, f.tagNumber);
  Put32(b, kFileSize, f.size);
  return b;
}

Bytes EncodePidRecord(unsigned node) {
  Bytes b = PatternFilled(kPidRecordSize, 0x50 + node);
  Put16(b, kPidStatus, 1);
  PutFixed(b, kPidLine, 20, "GT LINE " + std::to_string(node));
  // This text is fourteen characters, exactly the field's width, so no NUL separates it from the
  // activity text at offset 36.
  PutFixed(b, kPidProgram, 14, "GT POWER 17.00");
  PutFixed(b, kPidActivity, 32, "WAITING FOR CALLER");
  PutFixed(b, kPidCaller, 32, "");
  // The prefix takes eight of the ten bytes, which leaves room for node numbers of up to two
  // digits.
  PutFixed(b, kPidDoorTag, 10, "GT IDLE " + std::to_string(node));
  return b;
}

Bytes EncodeSettings(const DoorSettings& s) {
  Bytes b(kSettingsRecordSize, 0);
  Put8(b, kSetMarker, s.marker);
  // The width passed counts characters only. The length byte comes on top, so the name fills
  // offsets 1 to 31 and the last call starts at 32.
  PutCounted(b, kSetName, kSetNameWidth, s.name);
  PutCounted(b, kSetLastCall, kSetLastCallWidth, s.lastCall);
  Put8(b, kSetTimeout, s.timeoutSeconds);
  Put8(b, kSetProtocol, static_cast<unsigned char>(s.protocol));
  Put8(b, kSetCompression, static_cast<unsigned char>(s.compression));
  Put16(b, kSetCalls, s.callCount);
  Put16(b, kSetMaxPacketKb, s.maxPacketKb);
  Put16(b, kSetMaxPerConference, s.maxPerConference);
  Put16(b, kSetMaxPerPacket, s.maxPerPacket);
  Put16(b, kSetKbDownloaded, s.kbDownloaded);
  Put16(b, kSetMessagesUploaded, s.messagesUploaded);
  Put16(b, kSetLastSpeed, s.lastSpeed);
  Put32(b, kSetLastScan, s.lastScanTime);
  const auto switches = SwitchesOf(s);
  for (std::size_t i = 0; i < kSetSwitchCount; ++i) Put8(b, kSetSwitches + i, *switches[i]);
  // Flag bytes that the vector lacks are written as FFh, which sets both bits of four conferences
  // and reads back as 3, ALL. An empty vector thus selects ALL for all 512 conferences; bytes
  // beyond 128 are ignored.
  for (std::size_t i = 0; i < kSetScanFlagBytes; ++i)
    Put8(b, kSetScanFlags + i, i < s.scanFlagBits.size() ? s.scanFlagBits[i] : 0xFF);
  return b;
}

DoorSettings DecodeSettings(const Bytes& b) {
  DoorSettings s;
  s.marker = Get8(b, kSetMarker);
  s.name = GetCounted(b, kSetName, kSetNameWidth);
  s.lastCall = GetCounted(b, kSetLastCall, kSetLastCallWidth);
  s.timeoutSeconds = Get8(b, kSetTimeout);
  s.protocol = static_cast<char>(Get8(b, kSetProtocol));
  s.compression = static_cast<char>(Get8(b, kSetCompression));
  s.callCount = Get16(b, kSetCalls);
  s.maxPacketKb = Get16(b, kSetMaxPacketKb);
  s.maxPerConference = Get16(b, kSetMaxPerConference);
  s.maxPerPacket = Get16(b, kSetMaxPerPacket);
  s.kbDownloaded = Get16(b, kSetKbDownloaded);
  s.messagesUploaded = Get16(b, kSetMessagesUploaded);
  s.lastSpeed = Get16(b, kSetLastSpeed);
  s.lastScanTime = Get32(b, kSetLastScan);
  const auto switches = SwitchesOf(s);
  for (std::size_t i = 0; i < kSetSwitchCount; ++i) *switches[i] = Get8(b, kSetSwitches + i);
  // The iterators are not checked, so b must hold a full record of 220 bytes. The result always
  // has 128 bytes, enough for ScanFlagOf with conferences 0 to 511.
  s.scanFlagBits.assign(b.begin() + kSetScanFlags, b.begin() + kSetScanFlags + kSetScanFlagBytes);
  return s;
}

unsigned ScanFlagOf(const DoorSettings& s, unsigned conference) {
  // Four conferences share a byte, the lowest in the lowest bits. A conference past the end of the
  // vector makes at() throw std::out_of_range.
  const unsigned byte = s.scanFlagBits.at(conference / 4);
  const unsigned shift = 2 * (conference % 4);
  const unsigned lower = (byte >> shift) & 1;
  const unsigned upper = (byte >> (shift + 1)) & 1;
  // The lower bit of the pair weighs two and the upper one. For conference 5 the pair is bits 2
  // and 3 of byte 1: a byte of 08h gives 1 (YOU), 04h gives 2 (Y/A) and 0Ch gives 3 (ALL).
  return 2 * lower + upper;
}

}  // namespace gthost

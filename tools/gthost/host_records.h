// The host's fixed-size records, encoded and decoded byte by byte. All
// integers are little-endian; text fields are NUL-padded unless noted.
//
// USER.CTL, 176 bytes per user (fields outside this table are the host's own;
// the sample fills them with a recognisable pattern):
//   0   1  status byte (sample: 0)        62  2  netmail credits
//   1  31  name                           64  2  netmail credits spent
//  32  30  password (sample)              71 31  second text field (city)
// 102  32  phone numbers (sample)        134  1  access-level character
// 146   2  download kilobytes            148  2  download file count
// 150   4  user number                   156 10  tag copied into the node's PID record
// 168   2  time-bank balance             170  2  second download kilobytes counter
// 172   2  time-bank credits deposited   174  2  time-bank credits deducted
//
// USER_MSG.CTL, 16 bytes per member; record 0 is a header of zeros:
//   0 1 free   1 2 last read   3 2 zero   5 4 user number   9 2 name hash
//  11 1 pending   12 2 zero   14 2 zero
//
// MESSAGE.CTL, 128 bytes; record 0 is the control record (number field at 1 =
// base number), record k holds message base + k:
//   0 1 status (0 live)   1 2 number   3 31 from   34 31 to   65 31 subject
//  96 9 date "MM-DD-YY"  105 2 netmail net  107 6 time "HH:MM"  113 1 weekday
// 114 1 zero  115 1 zero  116 2 netmail node  118 1 privacy  119 1 flags
// 120 2 reply link 1  122 2 reply link 2  124 2 reply link 3  126 2 reply to
//
// FILES.CTL, 112 bytes per file:
//   0 1 status (sample 0)  1 31 file name  32 61 folder ending in "\"
//  93 4 number written into the tag list  97 15 host's (sample: size, date)
//
// PID_FILE.BBS, 384 bytes per node; the host's own fields as the sample writes them:
//   0 2 status code   2 20 line description   22 14 program   36 32 activity
//  68 32 caller       other bytes: a pattern that tells the node apart
//
// NORDA.CTL (the door's file; the sample may write its callers), 220 bytes per record:
//   0 1 marker 1Ah   1 31 counted name   32 11 counted last call   43 1 timeout
//  44 1 protocol     45 1 compression   46 2 calls   48 2 max packet kb
//  50 2 max per conference   52 2 max per packet   54 2 kb downloaded
//  56 2 messages uploaded    58 2 last speed   60 4 last scan (DOS date/time)
//  64..71 online, unattended, scan uploads, scan bulletins, news, welcome,
//  zero-message packets, own messages   72 20 reserved   92 128 scan flag bits
#pragma once

#include <cstdint>
#include <string>

#include "tools/gthost/le_bytes.h"

namespace gthost {

constexpr std::size_t kUserRecordSize = 176;
constexpr std::size_t kUserName = 1;
constexpr std::size_t kUserPassword = 32;
constexpr std::size_t kUserCredits = 62;
constexpr std::size_t kUserCreditsSpent = 64;
constexpr std::size_t kUserInfo = 71;
constexpr std::size_t kUserPhone = 102;
constexpr std::size_t kUserLevel = 134;
constexpr std::size_t kUserDownloadKb = 146;
constexpr std::size_t kUserDownloadFiles = 148;
constexpr std::size_t kUserNumber = 150;
constexpr std::size_t kUserPidTag = 156;
constexpr std::size_t kUserTimeBank = 168;
constexpr std::size_t kUserDownloadKb2 = 170;
constexpr std::size_t kUserBankDeposited = 172;
constexpr std::size_t kUserBankDeducted = 174;

constexpr std::size_t kUserMsgRecordSize = 16;
constexpr std::size_t kMemberFree = 0;
constexpr std::size_t kMemberLastRead = 1;
constexpr std::size_t kMemberUserNumber = 5;
constexpr std::size_t kMemberHash = 9;
constexpr std::size_t kMemberPending = 11;

constexpr std::size_t kMessageRecordSize = 128;
constexpr std::size_t kMsgStatus = 0;
constexpr std::size_t kMsgNumber = 1;
constexpr std::size_t kMsgFrom = 3;
constexpr std::size_t kMsgTo = 34;
constexpr std::size_t kMsgSubject = 65;
constexpr std::size_t kMsgNameWidth = 31;
constexpr std::size_t kMsgDate = 96;
constexpr std::size_t kMsgNetmailNet = 105;
constexpr std::size_t kMsgTime = 107;
constexpr std::size_t kMsgWeekday = 113;
constexpr std::size_t kMsgNetmailNode = 116;
constexpr std::size_t kMsgPrivacy = 118;
constexpr std::size_t kMsgFlags = 119;
constexpr std::size_t kMsgReplyLink1 = 120;
constexpr std::size_t kMsgReplyLink2 = 122;
constexpr std::size_t kMsgReplyLink3 = 124;
constexpr std::size_t kMsgReplyTo = 126;

constexpr std::size_t kFileRecordSize = 112;
constexpr std::size_t kFileName = 1;
constexpr std::size_t kFileFolder = 32;
constexpr std::size_t kFileTagNumber = 93;
constexpr std::size_t kFileSize = 97;

constexpr std::size_t kPidRecordSize = 384;
constexpr std::size_t kPidStatus = 0;
constexpr std::size_t kPidLine = 2;
constexpr std::size_t kPidProgram = 22;
constexpr std::size_t kPidActivity = 36;
constexpr std::size_t kPidCaller = 68;
constexpr std::size_t kPidDoorTag = 310;

constexpr std::size_t kSettingsRecordSize = 220;
constexpr std::size_t kSetMarker = 0;
constexpr std::size_t kSetName = 1;
constexpr std::size_t kSetNameWidth = 30;      // counted: a length byte, then 30 characters
constexpr std::size_t kSetLastCall = 32;
constexpr std::size_t kSetLastCallWidth = 10;  // counted: "MM-DDHH:MM"
constexpr std::size_t kSetTimeout = 43;
constexpr std::size_t kSetProtocol = 44;
constexpr std::size_t kSetCompression = 45;
constexpr std::size_t kSetCalls = 46;
constexpr std::size_t kSetMaxPacketKb = 48;
constexpr std::size_t kSetMaxPerConference = 50;
constexpr std::size_t kSetMaxPerPacket = 52;
constexpr std::size_t kSetKbDownloaded = 54;
constexpr std::size_t kSetMessagesUploaded = 56;
constexpr std::size_t kSetLastSpeed = 58;
constexpr std::size_t kSetLastScan = 60;
constexpr std::size_t kSetSwitches = 64;       // eight bytes: online .. own messages, in that order
constexpr std::size_t kSetSwitchCount = 8;
constexpr std::size_t kSetScanFlags = 92;
constexpr std::size_t kSetScanFlagBytes = 128;  // two bits for each of 512 conferences
static_assert(kSetScanFlags + kSetScanFlagBytes == kSettingsRecordSize);

struct HostUser {
  std::string name;          // "JOHN DOE"
  std::string password;      // host's, never read by the door
  std::string info;          // "Springfield, USA": second text field
  std::string phone;
  char level = 'C';          // 'A' is the highest privilege
  unsigned credits = 0;      // netmail credits
  unsigned creditsSpent = 0;
  unsigned downloadKb = 0;
  unsigned downloadFiles = 0;
  std::uint32_t number = 0;  // user number, copied into board records
  std::string pidTag;        // ten bytes for the PID record
  unsigned timeBank = 0;
  unsigned downloadKb2 = 0;
  unsigned bankDeposited = 0;
  unsigned bankDeducted = 0;
};

struct BoardMember {
  unsigned free = 0;
  unsigned lastRead = 0;
  std::uint32_t userNumber = 0;
  unsigned hash = 0;
  unsigned pending = 0;
};

struct MessageHeader {
  unsigned status = 0;
  unsigned number = 0;
  std::string from, to, subject;
  std::string date;  // "MM-DD-YY", leading zero of the month as a blank
  unsigned netmailNet = 0;
  std::string time;  // "HH:MM", leading zero of the hour as a blank
  unsigned weekday = 0;
  unsigned netmailNode = 0;
  unsigned privacy = 0;
  unsigned flags = 0;
  unsigned replyLink1 = 0, replyLink2 = 0, replyLink3 = 0;
  unsigned replyTo = 0;
};

struct FileEntry {
  std::string name;    // "PROGRAM.ZIP"
  std::string folder;  // "C:\GT\FILES\UPLOADS\"
  std::uint32_t tagNumber = 0;
  std::uint32_t size = 0;
};

struct DoorSettings {
  unsigned marker = 0;
  std::string name, lastCall;
  unsigned timeoutSeconds = 0;
  char protocol = 0, compression = 0;
  unsigned callCount = 0, maxPacketKb = 0, maxPerConference = 0, maxPerPacket = 0;
  unsigned kbDownloaded = 0, messagesUploaded = 0, lastSpeed = 0;
  std::uint32_t lastScanTime = 0;
  unsigned online = 0, unattended = 0, scanUploads = 0, scanBulletins = 0;
  unsigned newsMode = 0, welcomeGoodbye = 0, zeroMessagePackets = 0, ownMessages = 0;
  Bytes scanFlagBits;  // 128 bytes
};

Bytes EncodeUser(const HostUser& user);
HostUser DecodeUser(const Bytes& record);

Bytes EncodeMember(const BoardMember& member);
BoardMember DecodeMember(const Bytes& record);

Bytes EncodeMessage(const MessageHeader& header);
MessageHeader DecodeMessage(const Bytes& record);
// Record 0 of MESSAGE.CTL for a board whose messages start after `baseNumber`.
Bytes EncodeControlRecord(unsigned baseNumber);

Bytes EncodeFile(const FileEntry& entry);

// The record that the host leaves for node `node` when the line is idle.
Bytes EncodePidRecord(unsigned node);

Bytes EncodeSettings(const DoorSettings& settings);
DoorSettings DecodeSettings(const Bytes& record);
// The scan flag of conference c: 0 NOT, 1 YOU, 2 Y/A, 3 ALL.
unsigned ScanFlagOf(const DoorSettings& s, unsigned conference);

}  // namespace gthost

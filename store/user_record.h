// The host's user file USER.CTL: 176-byte records, one per host user. The
// door reads the caller's record once and writes it back after a download
// or an upload; bytes it does not use are kept as read.
//
//   offset size field
//        1   31 name, NUL-padded
//       62    2 NetmailCredits
//       64    2 NetmailCreditsSpent
//       71   31 second text field (source of UserInfo), NUL-padded
//      134    1 access-level character
//      146    2 DownloadKb counter
//      148    2 DownloadFiles counter
//      150    4 UserNumber (32-bit): into per-board records and posted replies
//      156   10 NodeBytes: copied into the node's PID record
//      168    2 TimeBankBalance (credits)
//      170    2 DownloadKb2: second download kilobytes counter
//      172    2 TimeBankDeposited so far
//      174    2 TimeBankDeducted so far
#pragma once

#include <array>
#include <cstdint>
#include <string>

constexpr uint32_t UserRecordSize = 176;

namespace UserLayout {
constexpr size_t Name = 1;
constexpr size_t NameWidth = 31;
constexpr size_t NetmailCredits = 62;
constexpr size_t NetmailCreditsSpent = 64;
constexpr size_t Info = 71;
constexpr size_t InfoWidth = 31;
constexpr size_t Level = 134;
constexpr size_t DownloadKb = 146;
constexpr size_t DownloadFiles = 148;
constexpr size_t UserNumber = 150;
constexpr size_t NodeBytes = 156;
constexpr size_t NodeBytesWidth = 10;
constexpr size_t TimeBankBalance = 168;
constexpr size_t DownloadKb2 = 170;
constexpr size_t TimeBankDeposited = 172;
constexpr size_t TimeBankDeducted = 174;
static_assert(TimeBankDeducted + 2 == UserRecordSize);
}  // namespace UserLayout

struct UserRecord {
  std::array<uint8_t, UserRecordSize> Raw{};  // the record as read
  std::string Name;
  uint16_t NetmailCredits = 0;
  uint16_t NetmailCreditsSpent = 0;
  std::string Info;
  char Level = 0;
  uint16_t DownloadKb = 0;
  uint16_t DownloadFiles = 0;
  uint32_t UserNumber = 0;
  std::array<uint8_t, UserLayout::NodeBytesWidth> NodeBytes{};
  uint16_t TimeBankBalance = 0;
  uint16_t DownloadKb2 = 0;
  uint16_t TimeBankDeposited = 0;
  uint16_t TimeBankDeducted = 0;
};

// The caller's host record, found at start-up.
extern UserRecord User;

void DecodeUserRecord(const uint8_t* bytes, UserRecord& record);
void EncodeUserRecord(const UserRecord& record, uint8_t* bytes);

// Start-up: finds the caller through USER.IDX and fills the caller fields
// of the session. Fatal when the caller is not in the index.
void FindUser();

// Writes User back to record UserRecordNo of USER.CTL.
void SaveUserRecord();

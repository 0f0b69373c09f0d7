// The door's own settings file NORDA.CTL: record 0 is a header whose name
// field holds "revision5"; every other record is one caller's UserSettings.
//
// UserSettings, 220 bytes, little-endian:
//   offset size field
//        0    1 marker, 26 (1Ah)
//        1   31 UserKey, CountedString of 30
//       32   11 LastCall, CountedString of 10: "MM-DD" + "HH:MM" (first five of DateText, ClockText)
//       43    1 TimeoutSeconds
//       44    1 Protocol letter
//       45    1 Compression letter
//       46    2 CallCount
//       48    2 MaxPacketKb
//       50    2 MaxPerConference
//       52    2 MaxPerPacket
//       54    2 KbDownloaded
//       56    2 MessagesUploaded
//       58    2 LastSpeed
//       60    4 LastScanTime, packed DOS date and time
//       64    1 Online
//       65    1 Unattended
//       66    1 ScanUploads
//       67    1 ScanBulletins
//       68    1 NewsMode
//       69    1 WelcomeGoodbye
//       70    1 ZeroMessagePackets
//       71    1 OwnMessages
//       72   20 reserved (kept as read)
//       92  128 ScanFlagBits: two bits per conference (see ScanFlag)
#pragma once

#include <array>
#include <cstdint>
#include <string>

constexpr uint32_t SettingsRecordSize = 220;
constexpr char SettingsRevision[] = "revision5";

namespace SettingsLayout {
constexpr size_t Marker = 0;
constexpr size_t UserKey = 1;
constexpr size_t UserKeyWidth = 30;
constexpr size_t LastCall = 32;
constexpr size_t LastCallWidth = 10;
constexpr size_t TimeoutSeconds = 43;
constexpr size_t Protocol = 44;
constexpr size_t Compression = 45;
constexpr size_t CallCount = 46;
constexpr size_t MaxPacketKb = 48;
constexpr size_t MaxPerConference = 50;
constexpr size_t MaxPerPacket = 52;
constexpr size_t KbDownloaded = 54;
constexpr size_t MessagesUploaded = 56;
constexpr size_t LastSpeed = 58;
constexpr size_t LastScanTime = 60;
constexpr size_t Online = 64;
constexpr size_t Unattended = 65;
constexpr size_t ScanUploads = 66;
constexpr size_t ScanBulletins = 67;
constexpr size_t NewsMode = 68;
constexpr size_t WelcomeGoodbye = 69;
constexpr size_t ZeroMessagePackets = 70;
constexpr size_t OwnMessages = 71;
constexpr size_t ScanFlagBits = 92;
constexpr size_t ScanFlagBytes = 128;
static_assert(ScanFlagBits + ScanFlagBytes == SettingsRecordSize);
}  // namespace SettingsLayout

// Which messages of a conference go into packets.
enum class ScanFlag : uint8_t { Not = 0, You = 1, YouAndAll = 2, All = 3 };

struct UserSettings {
  std::array<uint8_t, SettingsRecordSize> Raw{};  // the record as read
  uint8_t Marker = 26;
  std::string UserKey;            // "JOHN DOE"; "revision5" in record 0
  std::string LastCall;           // "12-15" + "09:05" style, 10 at most
  uint8_t TimeoutSeconds = 15;
  char Protocol = 'Z';
  char Compression = 'Z';
  uint16_t CallCount = 0;
  uint16_t MaxPacketKb = 512;
  uint16_t MaxPerConference = 100;
  uint16_t MaxPerPacket = 500;
  uint16_t KbDownloaded = 0;
  uint16_t MessagesUploaded = 0;
  uint16_t LastSpeed = 2400;
  uint32_t LastScanTime = 0;      // packed DOS date and time
  uint8_t Online = 1;
  uint8_t Unattended = 1;
  uint8_t ScanUploads = 1;
  uint8_t ScanBulletins = 1;
  uint8_t NewsMode = 1;
  uint8_t WelcomeGoodbye = 1;
  uint8_t ZeroMessagePackets = 0;
  uint8_t OwnMessages = 0;
  std::array<uint8_t, SettingsLayout::ScanFlagBytes> ScanFlagBits{};
};

// The caller's settings, loaded at start-up.
extern UserSettings Settings;

// The defaults of a new record (LastCall and LastScanTime: now).
UserSettings DefaultSettings(const std::string& userKey);

void DecodeSettings(const uint8_t* bytes, UserSettings& settings);
void EncodeSettings(const UserSettings& settings, uint8_t* bytes);

ScanFlag GetScanFlag(const UserSettings& settings, int conference);
// "NOT", "YOU", "Y/A" or "ALL".
const char* ScanFlagText(ScanFlag flag);
void SetScanFlag(UserSettings& settings, int conference, ScanFlag flag);

// Start-up: finds or creates the caller's record; sets SettingsRecordNo and
// IsNewUser. Fatal on a NORDA.CTL of another format.
void LoadSettings();

// Writes Settings back to record SettingsRecordNo.
void SaveSettings();

// The door on its way out: marks the caller's record offline and writes it
// back; a file that cannot be opened or written is passed over without the
// fatal path. Nothing before the record was loaded.
void MarkSettingsOffline();

// Start-up: the sysop's conference limit may have shrunk below the caller's
// choice; the choice comes down to it and is written back.
void CapConferenceLimit(uint16_t limit);

// The caller's settings record in NORDA.CTL: decode, encode, load at
// start-up (finding, reusing or adding the record) and save.
#include "store/user_settings.h"

#include <algorithm>
#include <vector>

#include "common/le_fields.h"
#include "common/text.h"
#include "platform/dos/dos.h"
#include "session/close_file.h"
#include "session/control_file.h"
#include "session/door_session.h"
#include "session/fatal.h"
#include "session/shared_records.h"

UserSettings Settings;

namespace {
[[maybe_unused]] const bool SettingsReset = AddRecordReset([] { Settings = UserSettings{}; });
}  // namespace

namespace {

// Records read at once while looking for the caller's.
constexpr uint32_t SettingsRunRecords = 64;

std::string SettingsFileName() { return Host.HomeDir + "\\NORDA.CTL"; }

std::string NowLastCall() { return Clock.DateText.substr(0, 5) + Clock.ClockText.substr(0, 5); }

// A counted text is stored anew only when it changed, so that the bytes
// after an unchanged text stay as they were read.
void PutCountedIfChanged(uint8_t* bytes, size_t offset, size_t n, const std::string& text) {
  if (GetCounted(bytes, offset, n) != CutText(text, n)) PutCounted(bytes, offset, n, text);
}

void ReadSettingsRecord(DosFile& file, uint32_t recordNo, UserSettings& settings) {
  uint8_t bytes[SettingsRecordSize];
  CheckIo(DosSeekRecord(file, recordNo));
  CheckIo(DosReadRecord(file, bytes));
  DecodeSettings(bytes, settings);
}

void WriteSettingsRecord(DosFile& file, uint32_t recordNo, const UserSettings& settings) {
  uint8_t bytes[SettingsRecordSize];
  EncodeSettings(settings, bytes);
  CheckIo(DosSeekRecord(file, recordNo));
  CheckIo(DosWriteRecord(file, bytes));
}

// Opens NORDA.CTL, making it whole with its header record when it is missing
// or empty. A file with anything in it is never made anew, so that neither a
// failure nor a file of another format (which start-up then refuses) loses
// the callers' settings.
void OpenSettingsFile(DosFile& file) {
  std::string header(SettingsRecordSize, '\0');
  EncodeSettings(DefaultSettings(SettingsRevision), reinterpret_cast<uint8_t*>(header.data()));
  MakeControlFile(SettingsFileName(), header, 1);
  NoteFileName(SettingsFileName());
  CheckIo(DosOpenRecords(file, SettingsFileName(), SettingsRecordSize));
}

// A record is free for a new caller once its caller has left without ever
// having received a packet or sent replies: nothing of theirs is lost.
bool IsFreeSettingsRecord(const UserSettings& record) {
  return record.Online == 0 && record.KbDownloaded == 0 && record.MessagesUploaded == 0;
}

// With the new-record lock held: the caller's record, or a free one, or a
// new one at the end.
uint32_t ChooseSettingsRecord(DosFile& file, UserSettings& record) {
  ReadSettingsRecord(file, 0, record);
  if (record.UserKey != SettingsRevision) {
    CloseAfterUse(file);
    FatalError("norda.ctl found [" + record.UserKey + "] expected [" + SettingsRevision + "]");
  }
  uint32_t count = 0;
  CheckIo(DosRecordCount(file, count));
  uint32_t found = 0, lastFree = 0;
  CheckIo(DosSeekRecord(file, 1));
  std::vector<uint8_t> run(SettingsRunRecords * SettingsRecordSize);
  for (uint32_t recordNo = 1; recordNo < count && found == 0;) {
    uint32_t got = 0;
    CheckIo(DosReadRecords(file, run.data(), std::min(SettingsRunRecords, count - recordNo), got));
    if (got == 0) break;  // the file ended before its counted records
    for (uint32_t i = 0; i < got && found == 0; ++i, ++recordNo) {
      DecodeSettings(run.data() + i * SettingsRecordSize, record);
      if (record.UserKey == Session.UserKey) found = recordNo;
      else if (IsFreeSettingsRecord(record)) lastFree = recordNo;
    }
  }
  if (found != 0) return found;
  Session.IsNewUser = true;
  record = DefaultSettings(Session.UserKey);
  return lastFree != 0 ? lastFree : count;
}

}  // namespace

UserSettings DefaultSettings(const std::string& userKey) {
  UserSettings settings;
  settings.UserKey = CutText(userKey, SettingsLayout::UserKeyWidth);
  settings.LastCall = NowLastCall();
  settings.LastScanTime = DosPackTime(DosNow());
  settings.ScanFlagBits.fill(0xFF);
  EncodeSettings(settings, settings.Raw.data());
  return settings;
}

void DecodeSettings(const uint8_t* bytes, UserSettings& s) {
  using namespace SettingsLayout;
  std::copy_n(bytes, SettingsRecordSize, s.Raw.begin());
  s.Marker = GetU8(bytes, Marker);
  s.UserKey = GetCounted(bytes, UserKey, UserKeyWidth);
  s.LastCall = GetCounted(bytes, LastCall, LastCallWidth);
  s.TimeoutSeconds = GetU8(bytes, TimeoutSeconds);
  s.Protocol = static_cast<char>(GetU8(bytes, Protocol));
  s.Compression = static_cast<char>(GetU8(bytes, Compression));
  s.CallCount = GetU16(bytes, CallCount);
  s.MaxPacketKb = GetU16(bytes, MaxPacketKb);
  s.MaxPerConference = GetU16(bytes, MaxPerConference);
  s.MaxPerPacket = GetU16(bytes, MaxPerPacket);
  s.KbDownloaded = GetU16(bytes, KbDownloaded);
  s.MessagesUploaded = GetU16(bytes, MessagesUploaded);
  s.LastSpeed = GetU16(bytes, LastSpeed);
  s.LastScanTime = GetU32(bytes, LastScanTime);
  s.Online = GetU8(bytes, Online);
  s.Unattended = GetU8(bytes, Unattended);
  s.ScanUploads = GetU8(bytes, ScanUploads);
  s.ScanBulletins = GetU8(bytes, ScanBulletins);
  s.NewsMode = GetU8(bytes, NewsMode);
  s.WelcomeGoodbye = GetU8(bytes, WelcomeGoodbye);
  s.ZeroMessagePackets = GetU8(bytes, ZeroMessagePackets);
  s.OwnMessages = GetU8(bytes, OwnMessages);
  std::copy_n(bytes + ScanFlagBits, ScanFlagBytes, s.ScanFlagBits.begin());
}

void EncodeSettings(const UserSettings& s, uint8_t* bytes) {
  using namespace SettingsLayout;
  std::copy(s.Raw.begin(), s.Raw.end(), bytes);
  PutU8(bytes, Marker, s.Marker);
  PutCountedIfChanged(bytes, UserKey, UserKeyWidth, s.UserKey);
  PutCountedIfChanged(bytes, LastCall, LastCallWidth, s.LastCall);
  PutU8(bytes, TimeoutSeconds, s.TimeoutSeconds);
  PutU8(bytes, Protocol, static_cast<uint8_t>(s.Protocol));
  PutU8(bytes, Compression, static_cast<uint8_t>(s.Compression));
  PutU16(bytes, CallCount, s.CallCount);
  PutU16(bytes, MaxPacketKb, s.MaxPacketKb);
  PutU16(bytes, MaxPerConference, s.MaxPerConference);
  PutU16(bytes, MaxPerPacket, s.MaxPerPacket);
  PutU16(bytes, KbDownloaded, s.KbDownloaded);
  PutU16(bytes, MessagesUploaded, s.MessagesUploaded);
  PutU16(bytes, LastSpeed, s.LastSpeed);
  PutU32(bytes, LastScanTime, s.LastScanTime);
  PutU8(bytes, Online, s.Online);
  PutU8(bytes, Unattended, s.Unattended);
  PutU8(bytes, ScanUploads, s.ScanUploads);
  PutU8(bytes, ScanBulletins, s.ScanBulletins);
  PutU8(bytes, NewsMode, s.NewsMode);
  PutU8(bytes, WelcomeGoodbye, s.WelcomeGoodbye);
  PutU8(bytes, ZeroMessagePackets, s.ZeroMessagePackets);
  PutU8(bytes, OwnMessages, s.OwnMessages);
  std::copy(s.ScanFlagBits.begin(), s.ScanFlagBits.end(), bytes + ScanFlagBits);
}

// Conference c: byte c div 4, two bits from bit 2 * (c mod 4); the lower
// bit weighs 2 and the upper 1.
ScanFlag GetScanFlag(const UserSettings& settings, int conference) {
  uint8_t byte = settings.ScanFlagBits[static_cast<size_t>(conference / 4)];
  int shift = 2 * (conference % 4);
  int lower = (byte >> shift) & 1;
  int upper = (byte >> (shift + 1)) & 1;
  return static_cast<ScanFlag>(2 * lower + upper);
}

const char* ScanFlagText(ScanFlag flag) {
  switch (flag) {
    case ScanFlag::Not: return "NOT";
    case ScanFlag::You: return "YOU";
    case ScanFlag::YouAndAll: return "Y/A";
    default: return "ALL";
  }
}

void SetScanFlag(UserSettings& settings, int conference, ScanFlag flag) {
  uint8_t& byte = settings.ScanFlagBits[static_cast<size_t>(conference / 4)];
  int shift = 2 * (conference % 4);
  int value = static_cast<int>(flag) & 3;
  int lower = (value >> 1) & 1;
  int upper = value & 1;
  byte = static_cast<uint8_t>((byte & ~(3 << shift)) | (lower << shift) | (upper << (shift + 1)));
}

void LoadSettings() {
  DosFile file;
  OpenSettingsFile(file);
  uint8_t bytes[SettingsRecordSize];
  uint32_t found = TakeNewRecord(file, bytes, [](DosFile& shared, uint8_t* into) {
    UserSettings record;
    uint32_t recordNo = ChooseSettingsRecord(shared, record);
    record.Online = 1;
    ++record.CallCount;
    record.LastSpeed = static_cast<uint16_t>(std::min<uint32_t>(Session.ConnectSpeed, 65535));
    record.LastCall = NowLastCall();
    Settings = record;
    EncodeSettings(Settings, into);
    return recordNo;
  });
  Session.SettingsRecordNo = static_cast<uint16_t>(found);
  CloseAfterUse(file);
}

void SaveSettings() {
  DosFile file;
  NoteFileName(SettingsFileName());
  CheckIo(DosOpenRecords(file, SettingsFileName(), SettingsRecordSize));
  WriteSettingsRecord(file, Session.SettingsRecordNo, Settings);
  CloseAfterUse(file);
}

void MarkSettingsOffline() {
  if (Session.SettingsRecordNo == 0) return;
  Settings.Online = 0;
  DosFile file;
  NoteFileName(SettingsFileName());
  if (DosOpenRecords(file, SettingsFileName(), SettingsRecordSize) != DosOk) return;
  uint8_t bytes[SettingsRecordSize];
  EncodeSettings(Settings, bytes);
  if (DosSeekRecord(file, Session.SettingsRecordNo) == DosOk) (void)DosWriteRecord(file, bytes);
  CloseAfterUse(file);
}

void CapConferenceLimit(uint16_t limit) {
  if (Settings.MaxPerConference <= limit) return;
  Settings.MaxPerConference = limit;
  SaveSettings();
}

// The host's per-board user files: USER_MSG.CTL (16-byte UserMsgRecord per
// member, record 0 a header) with its hashed index USER_MSG.IDX, and the
// caller's conference state loaded from them.
//
// UserMsgRecord, 16 bytes:
//   offset size field
//        0    1 Free: 1 when the member left and the record may be reused
//        1    2 LastRead message number
//        3    2 0
//        5    4 UserNumber (USER.CTL offset 150)
//        9    2 NameHash of the member
//       11    1 Pending: 1 while the membership waits for validation
//       12    2 0
//       14    2 0
#pragma once

#include <array>
#include <cstdint>

#include "platform/dos/dos.h"

constexpr uint32_t UserMsgRecordSize = 16;
constexpr uint32_t NewUserMsgIndexRecords = 504;  // header + 503 slots

struct UserMsgRecord {
  std::array<uint8_t, UserMsgRecordSize> Raw{};
  uint8_t Free = 0;
  uint16_t LastRead = 0;
  uint32_t UserNumber = 0;
  uint16_t NameHash = 0;
  uint8_t Pending = 0;
};

void DecodeUserMsgRecord(const uint8_t* bytes, UserMsgRecord& record);
void EncodeUserMsgRecord(const UserMsgRecord& record, uint8_t* bytes);

// Kinds of ControlFileName.
constexpr int UserCtlFile = 1;
constexpr int MessageCtlFile = 2;
constexpr int UserMsgCtlFile = 3;
constexpr int UserMsgIdxFile = 4;
constexpr int UserIdxFile = 5;
constexpr int FilesCtlFile = 6;
constexpr int FilesIdxFile = 7;

// folder + "\USER.CTL" etc.; the folder alone for another kind.
std::string ControlFileName(const std::string& folder, int kind);

// In a multi-line installation, raises the DOS sharing retry count.
void SetShareRetry(int kind);

// Opens the control file of a kind in a folder as a record file, with the
// sharing retry and its full name noted for CheckIo; fatal when it fails.
void OpenControlFile(DosFile& file, const std::string& folder, int kind, uint32_t recordSize);

// Result of FindUserMsg: the final slot of the search and its entry.
struct UserMsgSearch {
  bool Found = false;
  bool HasSlot = false;   // the search ended on a slot (empty, or the caller's)
  uint16_t Slot = 0;
  uint8_t SlotBytes[6] = {};
};
extern UserMsgSearch LastUserMsgSearch;

// Searches the board's open USER_MSG.IDX for the caller's NameHash.
bool FindUserMsg(DosFile& index);

// Start-up: board limits and the caller's state in every conference.
void LoadConferenceState();

// Writes the last-read number into the caller's UserMsgRecord of conference n.
void SetLastRead(int conference, uint16_t number);

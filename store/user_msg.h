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

struct ConferenceEntry;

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

// Result of FindUserMsg: the final slot of the search and its entry.
struct UserMsgSearch {
  bool Found = false;
  bool HasSlot = false;   // the search ended on a slot (empty, or the caller's)
  uint16_t Slot = 0;
  uint8_t SlotBytes[6] = {};
};
// The store's own state between calls.
struct UserMsgState {
  UserMsgSearch LastSearch;  // of the last FindUserMsg
};
extern UserMsgState UserMsgs;

// Searches the board's open USER_MSG.IDX for the caller's NameHash.
bool FindUserMsg(DosFile& index);
// The same over an index of records records, counted by the caller.
bool FindUserMsg(DosFile& index, uint32_t records);

// Makes conference n's USER_MSG.IDX (the header and 503 empty slots) and
// USER_MSG.CTL (the header record), each where it is missing or too short to
// hold its header, with a "creating" line for each that this door made. Each
// is looked at on its own, so that a pair a dead door left half made is
// completed.
void MakeMissingUserMsgFiles(int n);

// The caller's membership and last-read number of conference n, from the
// board's USER_MSG files, once its board limits are read. Fatal when either
// file cannot be read or the two disagree.
void LoadCallerMembership(int n);

// A last-read number raised to the board's BaseNumber and then lowered to
// its HighMessage.
uint16_t ClampToBoard(uint16_t number, const ConferenceEntry& entry);

// Writes the last-read number into the caller's UserMsgRecord of conference n.
void SetLastRead(int conference, uint16_t number);
// Sets the free byte of the caller's UserMsgRecord of conference n, so that
// the record may be given to another member.
void MarkUserMsgRecordFree(int conference);

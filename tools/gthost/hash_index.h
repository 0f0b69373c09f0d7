// The host's hashed index files (USER.IDX, USER_MSG.IDX, FILES.IDX): building
// them with the host's probe sequence, and searching them as the host does.
//
// File of N records of 6 bytes, little-endian. Record 0 is a header; records
// 1 .. N-1 are the slots 0 .. N-2 (slot s is record s + 1).
//
//   offset size  slot field
//   0      1     gone: 1 when the entry no longer counts (it still ends a search)
//   1      1     pass: 1 makes a search go on past this slot whatever it holds
//   2      2     name hash of the key; 0 marks an empty slot
//   4      2     record number in the data file
//
// Header: the word at offset 2 holds the number of the last data record.
//
// Probe sequence for hash h over N records (unsigned 16-bit arithmetic):
// slot := h mod (N-1); step := (h div 256) mod (N-1), or 1 when that is 0;
// next slot := (slot + step) mod (N-1); at most N-1 slots are visited.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "tools/gthost/le_bytes.h"

namespace gthost {

constexpr std::size_t kIndexRecordSize = 6;
constexpr std::size_t kSlotGone = 0;
constexpr std::size_t kSlotPass = 1;
constexpr std::size_t kSlotHash = 2;
constexpr std::size_t kSlotRecord = 4;
constexpr std::size_t kIndexHeaderLastRecord = 2;

struct IndexSlot {
  unsigned gone = 0;
  unsigned pass = 0;
  unsigned hash = 0;
  unsigned record = 0;
};

// An index file of `records` records, all zero.
Bytes MakeEmptyIndex(std::size_t records);

std::size_t IndexRecordCount(const Bytes& index);

// The slot numbers (0-based) that the probe sequence visits for `hash`.
std::vector<unsigned> ProbeSequence(unsigned hash, std::size_t records);

IndexSlot ReadSlot(const Bytes& index, unsigned slot);
void WriteSlot(Bytes& index, unsigned slot, const IndexSlot& value);

// Puts (hash, dataRecord) into the first empty slot of the probe sequence and
// returns that slot, or -1 when the sequence meets no empty slot.
int InsertKey(Bytes& index, unsigned hash, unsigned dataRecord);

// User-file search: follows the sequence past slots of other hashes, asks
// `matches` about each slot of this hash (the name comparison), stops at an
// empty slot. Returns the slot found, or -1.
int FindKey(const Bytes& index, unsigned hash, const std::function<bool(unsigned record)>& matches);

// Membership search of a board's index: goes past slots whose pass byte is 1
// or whose hash is neither `hash` nor 0. Returns the final slot (or -1 when
// the bound ran out); the caller is a member when that slot holds `hash` and
// its gone byte is 0.
int FindMemberSlot(const Bytes& index, unsigned hash);

}  // namespace gthost

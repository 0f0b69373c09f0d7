// The host's hashed index files (USER.IDX, USER_MSG.IDX, FILES.IDX):
// 6-byte records; record 0 is a header, records 1..N-1 the slots 0..N-2.
//
//   offset size slot field
//        0    1 Gone: 1 when the entry no longer counts (it still ends a search)
//        1    1 Pass: 1 makes a search go on past this slot
//        2    2 Hash: NameHash of the key; 0 marks an empty slot
//        4    2 RecordNo in the data file
//
// Probe sequence for hash h over N records (unsigned 16-bit arithmetic):
// slot = h mod (N-1); step = (h div 256) mod (N-1), or 1 when 0; next slot
// = (slot + step) mod (N-1); at most N-1 slots are visited.
#pragma once

#include <cstdint>

#include "platform/dos/dos.h"

constexpr uint32_t IndexRecordSize = 6;
// The most records a probe sequence reaches: the header and 65535 slots.
constexpr uint32_t MaxIndexRecords = 65536;

struct IndexSlot {
  uint8_t Gone = 0;
  uint8_t Pass = 0;
  uint16_t Hash = 0;
  uint16_t RecordNo = 0;
};

void DecodeIndexSlot(const uint8_t* bytes, IndexSlot& slot);
void EncodeIndexSlot(const IndexSlot& slot, uint8_t* bytes);

// Walks a probe sequence over an index of recordCount records.
struct ProbeWalk {
  uint16_t SlotCount = 0;  // N - 1
  uint16_t Slot = 0;       // current slot
  uint16_t Step = 1;
  uint16_t Visited = 0;    // slots visited so far, including the current one
};

// False when the index has no slot (fewer than two records). An index of
// more than MaxIndexRecords records is searched over its first ones.
bool StartProbe(uint16_t hash, uint32_t recordCount, ProbeWalk& walk);
// Moves to the next slot; false when N-1 slots have been visited.
bool NextProbe(ProbeWalk& walk);

// Reads slot s (record s+1) of an open index; CheckIo on failure.
void ReadIndexSlot(DosFile& index, uint16_t slot, IndexSlot& entry);
void WriteIndexSlot(DosFile& index, uint16_t slot, const IndexSlot& entry);

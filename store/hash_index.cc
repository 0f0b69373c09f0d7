// Hashed index slots and the probe sequence.
#include "store/hash_index.h"

#include "common/le_fields.h"
#include "session/fatal.h"

namespace {
constexpr size_t GoneOffset = 0;
constexpr size_t PassOffset = 1;
constexpr size_t HashOffset = 2;
constexpr size_t RecordOffset = 4;
}  // namespace

void DecodeIndexSlot(const uint8_t* bytes, IndexSlot& slot) {
  slot.Gone = GetU8(bytes, GoneOffset);
  slot.Pass = GetU8(bytes, PassOffset);
  slot.Hash = GetU16(bytes, HashOffset);
  slot.RecordNo = GetU16(bytes, RecordOffset);
}

void EncodeIndexSlot(const IndexSlot& slot, uint8_t* bytes) {
  PutU8(bytes, GoneOffset, slot.Gone);
  PutU8(bytes, PassOffset, slot.Pass);
  PutU16(bytes, HashOffset, slot.Hash);
  PutU16(bytes, RecordOffset, slot.RecordNo);
}

bool StartProbe(uint16_t hash, uint32_t recordCount, ProbeWalk& walk) {
  if (recordCount < 2) return false;
  // Slot numbers are 16-bit: records past 65535 cannot be reached, so a
  // grown or damaged file counts as its first 65536 records (N - 1 would
  // otherwise wrap to 0 or to a handful of slots).
  if (recordCount > MaxIndexRecords) recordCount = MaxIndexRecords;
  walk.SlotCount = static_cast<uint16_t>(recordCount - 1);
  walk.Slot = static_cast<uint16_t>(hash % walk.SlotCount);
  walk.Step = static_cast<uint16_t>((hash / 256) % walk.SlotCount);
  if (walk.Step == 0) walk.Step = 1;
  walk.Visited = 1;
  return true;
}

bool NextProbe(ProbeWalk& walk) {
  if (walk.Visited >= walk.SlotCount) return false;
  walk.Slot = static_cast<uint16_t>((walk.Slot + walk.Step) % walk.SlotCount);
  ++walk.Visited;
  return true;
}

void ReadIndexSlot(DosFile& index, uint16_t slot, IndexSlot& entry) {
  uint8_t bytes[IndexRecordSize];
  uint32_t got = 0;
  // One host call where a seek and a read would be two: a search reads a
  // slot or two of every board's index at start-up.
  CheckIo(DosReadRecordsAt(index, slot + 1u, bytes, 1, got));
  if (got != 1) FatalIoError(DosDiskReadError);
  DecodeIndexSlot(bytes, entry);
}

void WriteIndexSlot(DosFile& index, uint16_t slot, const IndexSlot& entry) {
  uint8_t bytes[IndexRecordSize];
  EncodeIndexSlot(entry, bytes);
  CheckIo(DosSeekRecord(index, slot + 1u));
  CheckIo(DosWriteRecord(index, bytes));
}

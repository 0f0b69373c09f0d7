// Building and searching the host's hashed index files.
#include "tools/gthost/hash_index.h"

namespace gthost {

Bytes MakeEmptyIndex(std::size_t records) { return Bytes(records * kIndexRecordSize, 0); }

std::size_t IndexRecordCount(const Bytes& index) { return index.size() / kIndexRecordSize; }

// Start slot and step both come from the low 16 bits of the hash. For hash 0x1234 and 12 records
// there are 11 slots: 4660 mod 11 is 7, and 18 mod 11 is 7, so the visits begin 7, 3, 10. When the
// step and the slot count share a factor, slots repeat and some are not reached.
std::vector<unsigned> ProbeSequence(unsigned hash, std::size_t records) {
  std::vector<unsigned> seq;
  // With fewer than two records there is no slot, and the modulo below would divide by zero. The
  // empty sequence makes the searches and InsertKey return -1.
  if (records < 2) return seq;
  const unsigned slots = static_cast<unsigned>(records - 1);
  unsigned slot = (hash & 0xFFFF) % slots;
  unsigned step = ((hash & 0xFFFF) / 256) % slots;
  // A step of 0 would visit the start slot over and over.
  if (step == 0) step = 1;
  for (unsigned i = 0; i < slots; ++i) {
    seq.push_back(slot);
    slot = (slot + step) % slots;
  }
  return seq;
}

IndexSlot ReadSlot(const Bytes& index, unsigned slot) {
  // Skips the header record, so slot 0 starts at byte 6.
  const std::size_t at = (slot + 1) * kIndexRecordSize;
  return IndexSlot{Get8(index, at + kSlotGone), Get8(index, at + kSlotPass),
                   Get16(index, at + kSlotHash), Get16(index, at + kSlotRecord)};
}

void WriteSlot(Bytes& index, unsigned slot, const IndexSlot& value) {
  const std::size_t at = (slot + 1) * kIndexRecordSize;
  Put8(index, at + kSlotGone, value.gone);
  Put8(index, at + kSlotPass, value.pass);
  Put16(index, at + kSlotHash, value.hash);
  Put16(index, at + kSlotRecord, value.record);
}

int InsertKey(Bytes& index, unsigned hash, unsigned dataRecord) {
  for (unsigned slot : ProbeSequence(hash, IndexRecordCount(index))) {
    // Only the hash decides that a slot is empty, so entries marked gone are not reused. The key's
    // own hash must be nonzero, or the slot written would still read as empty.
    if (ReadSlot(index, slot).hash != 0) continue;
    WriteSlot(index, slot, IndexSlot{0, 0, hash, dataRecord});
    return static_cast<int>(slot);
  }
  return -1;
}

int FindKey(const Bytes& index, unsigned hash, const std::function<bool(unsigned record)>& matches) {
  for (unsigned slot : ProbeSequence(hash, IndexRecordCount(index))) {
    const IndexSlot s = ReadSlot(index, slot);
    if (s.hash == 0) return -1;
    if (s.hash == hash && matches(s.record)) return static_cast<int>(slot);
  }
  return -1;
}

int FindMemberSlot(const Bytes& index, unsigned hash) {
  for (unsigned slot : ProbeSequence(hash, IndexRecordCount(index))) {
    const IndexSlot s = ReadSlot(index, slot);
    // Tested before the hash, so an empty slot with pass 1 does not end the search either.
    if (s.pass == 1) continue;
    if (s.hash == hash || s.hash == 0) return static_cast<int>(slot);
  }
  return -1;
}

}  // namespace gthost

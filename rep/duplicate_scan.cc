// Scanning a board for a copy of a reply.
#include "rep/duplicate_scan.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <vector>

#include "common/le_fields.h"
#include "session/door_session.h"
#include "session/fatal.h"
#include "terminal/terminal.h"

PacketBoards ScannedBoards;

namespace {

[[maybe_unused]] const bool ScannedBoardsReset = AddRecordReset(ForgetScannedBoards);

// Looks for a copy of a header by encoding it once into record form and comparing it with the
// file's records, read in runs. FindDuplicate walks the range from..to-1 and stops at the first
// record for which SameMessage holds.
constexpr uint32_t RunRecords = 512;  // 64 KB a read
constexpr uint16_t SpinnerEvery = 50;

// From, To and Subject lie side by side; Date and Time follow with the
// netmail net between them.
constexpr size_t NamesAt = HeaderLayout::From;
constexpr size_t NamesWidth = 3 * HeaderLayout::NameWidth;
// One memcmp covers the three names, which is right just as long as they touch.
static_assert(HeaderLayout::To == NamesAt + HeaderLayout::NameWidth);
static_assert(HeaderLayout::Subject == HeaderLayout::To + HeaderLayout::NameWidth);

bool SameMessage(const uint8_t* record, const uint8_t* wanted) {
  return std::memcmp(record + NamesAt, wanted + NamesAt, NamesWidth) == 0 &&
         std::memcmp(record + HeaderLayout::Date, wanted + HeaderLayout::Date, HeaderLayout::DateWidth) == 0 &&
         std::memcmp(record + HeaderLayout::Time, wanted + HeaderLayout::Time, HeaderLayout::TimeWidth) == 0;
}

// A hash of the fields SameMessage compares (the netmail net between Date
// and Time left out): equal fields, equal hashes.
uint32_t FieldsHash(const uint8_t* record) {
  constexpr size_t DateEnd = HeaderLayout::Date + HeaderLayout::DateWidth;
  static_assert(DateEnd - NamesAt == NamesWidth + HeaderLayout::DateWidth);
  uint8_t fields[112] = {};
  std::memcpy(fields, record + NamesAt, DateEnd - NamesAt);
  std::memcpy(fields + (DateEnd - NamesAt), record + HeaderLayout::Time, HeaderLayout::TimeWidth);
  uint64_t hash = 0;
  for (size_t at = 0; at < sizeof fields; at += 8) {
    uint64_t word;
    std::memcpy(&word, fields + at, 8);
    hash = (hash ^ word) * 0x9E3779B97F4A7C15u;
    hash ^= hash >> 29;
  }
  return static_cast<uint32_t>(hash >> 32);
}

void PutSlot(std::vector<uint64_t>& slots, uint64_t entry) {
  size_t mask = slots.size() - 1;
  size_t at = (entry >> 32) & mask;
  while (slots[at] != 0) at = (at + 1) & mask;
  slots[at] = entry;
}

// Makes room for count records, the table kept at most half full.
void MakeRoom(KnownBoard& board, uint32_t count) {
  if (2 * static_cast<size_t>(count) <= board.Slots.size()) return;
  std::vector<uint64_t> old = std::move(board.Slots);
  board.Slots.assign(std::bit_ceil(std::max<size_t>(1024, 2 * static_cast<size_t>(count))), 0);
  for (uint64_t entry : old) {
    if (entry != 0) PutSlot(board.Slots, entry);
  }
}

void TurnSpinner(const uint8_t* record) {
  if (GetU16(record, HeaderLayout::Number) % SpinnerEvery == 0) ShowSpinner();
}

// Reads records from..to-1 in runs, or up to the file's end when it is
// shorter, and hands each run (its first record's number and its count) to
// match; true as soon as match finds one.
template <typename Match>
bool MatchRuns(HeaderFile& headers, uint32_t from, uint32_t to, Match match) {
  if (from >= to) return false;
  std::vector<uint8_t> run(static_cast<size_t>(std::min(RunRecords, to - from)) * MessageHeaderSize);
  NoteFileName(headers.File.Name);
  for (uint32_t at = from; at < to;) {
    uint32_t got = 0;
    CheckIo(DosReadRecordsAt(headers.File, at, run.data(), std::min(RunRecords, to - at), got));
    if (got == 0) break;
    if (match(run.data(), at, got)) return true;
    at += got;
  }
  return false;
}

const uint8_t* RecordOf(const uint8_t* run, uint32_t k) { return run + static_cast<size_t>(k) * MessageHeaderSize; }

// Whether record n of the file still matches: what the packet learned of it
// is only a hash.
bool RecordMatches(HeaderFile& headers, uint32_t n, const uint8_t* wanted, MessageHeader* found) {
  uint8_t record[MessageHeaderSize];
  uint32_t got = 0;
  NoteFileName(headers.File.Name);
  CheckIo(DosReadRecordsAt(headers.File, n, record, 1, got));
  if (got != 1 || !SameMessage(record, wanted)) return false;
  if (found) DecodeMessageHeader(record, *found);
  return true;
}

// Whether a record the packet has seen, below to, matches.
bool MatchesKnown(HeaderFile& headers, const KnownBoard& board, uint32_t to, const uint8_t* wanted,
                  MessageHeader* found) {
  if (board.Slots.empty()) return false;
  uint32_t hash = FieldsHash(wanted);
  size_t mask = board.Slots.size() - 1;
  for (size_t at = hash & mask; board.Slots[at] != 0; at = (at + 1) & mask) {
    uint64_t entry = board.Slots[at];
    uint32_t n = static_cast<uint32_t>(entry) - 1;
    if (entry >> 32 == hash && n < to && RecordMatches(headers, n, wanted, found)) return true;
  }
  return false;
}

// Learns a run's records in order and tells whether one matches; the records
// after a match are learned at the next look.
bool LearnRun(KnownBoard& board, const uint8_t* run, uint32_t first, uint32_t count, const uint8_t* wanted,
              bool spinner, MessageHeader* found) {
  // The run's slots are fetched from memory together rather than one by one.
  uint32_t hashes[RunRecords];
  size_t mask = board.Slots.size() - 1;
  for (uint32_t k = 0; k < count; ++k) {
    hashes[k] = FieldsHash(RecordOf(run, k));
    __builtin_prefetch(&board.Slots[hashes[k] & mask], 1);
  }
  for (uint32_t k = 0; k < count; ++k) {
    const uint8_t* record = RecordOf(run, k);
    PutSlot(board.Slots, static_cast<uint64_t>(hashes[k]) << 32 | (first + k + 1));
    board.Known = first + k + 1;
    if (spinner) TurnSpinner(record);
    if (!SameMessage(record, wanted)) continue;
    if (found) DecodeMessageHeader(record, *found);
    return true;
  }
  return false;
}

}  // namespace

bool FindDuplicate(HeaderFile& headers, uint32_t from, uint32_t to, const MessageHeader& header, bool spinner,
                   MessageHeader* found) {
  uint8_t wanted[MessageHeaderSize];
  EncodeMessageHeader(header, wanted);
  return MatchRuns(headers, from, to, [&](const uint8_t* run, uint32_t, uint32_t count) {
    for (uint32_t k = 0; k < count; ++k) {
      if (spinner) TurnSpinner(RecordOf(run, k));
      if (!SameMessage(RecordOf(run, k), wanted)) continue;
      if (found) DecodeMessageHeader(RecordOf(run, k), *found);
      return true;
    }
    return false;
  });
}

void ForgetScannedBoards() { ScannedBoards = PacketBoards{}; }

bool FindPacketDuplicate(HeaderFile& headers, uint32_t to, const MessageHeader& header, bool spinner,
                         MessageHeader* found) {
  uint8_t wanted[MessageHeaderSize];
  EncodeMessageHeader(header, wanted);
  KnownBoard& board = ScannedBoards.Boards[headers.File.Name];
  // Shorter than what was learned: the board was cut back or rebuilt.
  if (to < board.Known) board = KnownBoard{};
  if (MatchesKnown(headers, board, to, wanted, found)) return true;
  MakeRoom(board, to);
  return MatchRuns(headers, board.Known, to, [&](const uint8_t* run, uint32_t first, uint32_t count) {
    return LearnRun(board, run, first, count, wanted, spinner, found);
  });
}

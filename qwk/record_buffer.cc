// Buffered appending of packet records.
#include "qwk/record_buffer.h"

#include <algorithm>

#include "session/fatal.h"

// Keeps a pointer to file, which must therefore outlive the buffer's use.
void StartRecordBuffer(RecordBuffer& buffer, DosFile& file, uint32_t recordSize, uint32_t capacity,
                       uint32_t firstRecord) {
  buffer.File = &file;
  buffer.RecordSize = recordSize;
  buffer.Capacity = capacity;
  buffer.FirstRecord = firstRecord;
  buffer.Count = 0;
  buffer.Bytes.assign(static_cast<size_t>(capacity) * recordSize, 0);
}

// A full buffer is written only when the next record arrives, so the last records stay in memory
// until FlushRecords is called.
void AddRecord(RecordBuffer& buffer, const uint8_t* record) {
  if (buffer.Count == buffer.Capacity) FlushRecords(buffer);
  std::copy_n(record, buffer.RecordSize, buffer.Bytes.begin() + buffer.Count * buffer.RecordSize);
  ++buffer.Count;
}

// With FirstRecord 10 and Count 3, records 10 to 12 change in memory, while record 9 goes to the
// file.
void ReplaceRecord(RecordBuffer& buffer, uint32_t n, const uint8_t* record) {
  if (n >= buffer.FirstRecord && n < buffer.FirstRecord + buffer.Count) {
    std::copy_n(record, buffer.RecordSize, buffer.Bytes.begin() + (n - buffer.FirstRecord) * buffer.RecordSize);
    return;
  }
  CheckIo(DosWriteRecordsAt(*buffer.File, n, record, 1));
}

void FlushRecords(RecordBuffer& buffer) {
  if (buffer.Count == 0) return;
  CheckIo(DosWriteRecords(*buffer.File, buffer.Bytes.data(), buffer.Count));
  // Moves on by the records written, so ReplaceRecord keeps finding later ones by file number.
  buffer.FirstRecord += buffer.Count;
  buffer.Count = 0;
}

void DropRecords(RecordBuffer& buffer) { buffer.Count = 0; }

// Appending fixed-size records to a packet file in runs: records collect in
// a buffer of fixed size and go out in one write when it is full, so a
// packet of any size costs a few writes per kilobyte instead of one per
// block. A record still in the buffer can be changed in place.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/dos/dos.h"

struct RecordBuffer {
  DosFile* File = nullptr;       // the file the records go to
  uint32_t RecordSize = 0;
  uint32_t Capacity = 0;         // records held at most before a write
  uint32_t FirstRecord = 0;      // file record number of the buffer's first record
  uint32_t Count = 0;            // records in the buffer
  std::vector<uint8_t> Bytes;    // Capacity * RecordSize, allocated once
};

// Starts appending at record firstRecord of an open file.
void StartRecordBuffer(RecordBuffer& buffer, DosFile& file, uint32_t recordSize, uint32_t capacity,
                       uint32_t firstRecord);
void AddRecord(RecordBuffer& buffer, const uint8_t* record);
// Replaces record n of the file: in the buffer when it is still there,
// else in the file itself.
void ReplaceRecord(RecordBuffer& buffer, uint32_t n, const uint8_t* record);
// Writes what the buffer holds. Fatal on a failed write.
void FlushRecords(RecordBuffer& buffer);
// Forgets the buffer's records without writing them (a build thrown away).
void DropRecords(RecordBuffer& buffer);

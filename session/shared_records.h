// Adding records to the host's shared record files when several doors (and
// the BBS) use them at once. A door that adds a record (a new settings
// record, a reused free record, a board's new message, a new member) first
// holds the file's new-record lock, so that no two doors pick the same
// record; readers and hosts that take no lock are never held up by it.
#pragma once

#include <cstdint>
#include <functional>

#include "platform/dos/dos.h"

// The byte that stands for the right to add records: past every real record
// of every host file, so that it never covers a record a host might lock.
constexpr uint32_t NewRecordLockOffset = 0x7FFFFFFF;

// Takes the new-record lock of an open file, waiting as the sharing retry
// allows, as many times in a row as rounds says; ends the door with
// "i/o [33] file [name]" when another door keeps it through them all.
void LockNewRecords(DosFile& file, int rounds = 1);
// Gives it back; closing the file gives it back too.
void UnlockNewRecords(DosFile& file);

// Picks, with the lock held, the record a door takes and fills it in (a
// record's whole size): returns the number of a record it found or may
// reuse, or the record count for a new record at the end. It reads the file
// as it is now, since another door may have added records since it was
// opened, and may end the door (after closing the file, which gives the
// lock back).
using RecordChooser = std::function<uint32_t(DosFile& file, uint8_t* record)>;

// What a chooser returns when there is no record the door may take: then
// nothing is written.
constexpr uint32_t NoRecordTaken = 0xFFFFFFFF;

// The one way a door takes a record of a shared record file: under the
// file's new-record lock, choose picks the record and fills it, it is
// written there, and the lock is given back; so two doors never take the
// same one. Returns the record's number (or NoRecordTaken). Every failure ends the door
// through CheckIo; a lock another door keeps past the sharing retry is
// "i/o [33] file [name]".
uint32_t TakeNewRecord(DosFile& file, uint8_t* record, const RecordChooser& choose);

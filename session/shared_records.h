// Adding records to the host's shared record files when several doors (and
// the BBS) use them at once. A door that adds a record (a new settings
// record, a reused free record, a board's new message, a new member) first
// holds the file's new-record lock, so that no two doors pick the same
// record; readers and hosts that take no lock are never held up by it.
#pragma once

#include <cstdint>

#include "platform/dos/dos.h"

// The byte that stands for the right to add records: past every real record
// of every host file, so that it never covers a record a host might lock.
constexpr uint32_t NewRecordLockOffset = 0x7FFFFFFF;

// Takes the new-record lock of an open file, waiting as the sharing retry
// allows; ends the door with "i/o [33] file [name]" when another door keeps it.
void LockNewRecords(DosFile& file);
// Gives it back; closing the file gives it back too.
void UnlockNewRecords(DosFile& file);

// The new-record lock of a shared host file.
#include "session/shared_records.h"

#include "session/fatal.h"

void LockNewRecords(DosFile& file) {
  NoteFileName(file.Name);
  DosLockRange(file, NewRecordLockOffset, 1);
  CheckIo();
}

void UnlockNewRecords(DosFile& file) {
  NoteFileName(file.Name);
  DosUnlockRange(file, NewRecordLockOffset, 1);
  CheckIo();
}

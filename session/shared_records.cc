// The new-record lock of a shared host file, and taking a record under it.
#include "session/shared_records.h"

#include "session/fatal.h"

// Guards the adding of records with a one-byte lock, held from before the choice until after the
// write. Starting from DosLockViolation makes the first round run; any other result ends the loop
// at once.
void LockNewRecords(DosFile& file, int rounds) {
  NoteFileName(file.Name);
  int result = DosLockViolation;
  for (int round = 0; result == DosLockViolation && round < rounds; ++round) {
    result = DosLockRange(file, NewRecordLockOffset, 1);
  }
  CheckIo(result);
}

void UnlockNewRecords(DosFile& file) {
  NoteFileName(file.Name);
  CheckIo(DosUnlockRange(file, NewRecordLockOffset, 1));
}

uint32_t TakeNewRecord(DosFile& file, uint8_t* record, const RecordChooser& choose) {
  LockNewRecords(file);
  uint32_t recordNo = choose(file, record);
  if (recordNo == NoRecordTaken) {
    UnlockNewRecords(file);
    return recordNo;
  }
  // Named again, as the chooser may have noted another file.
  NoteFileName(file.Name);
  CheckIo(DosSeekRecord(file, recordNo));
  CheckIo(DosWriteRecord(file, record));
  UnlockNewRecords(file);
  return recordNo;
}

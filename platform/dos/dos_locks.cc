// Record locks of byte ranges (DOS function 5Ch) as open-file-description
// locks: they belong to the open file rather than to the process, so two
// opens in one process exclude each other as two DOS handles do, and they
// hold between door processes and over network file systems.
#include <fcntl.h>
#include <time.h>

#include <cerrno>

#include "platform/dos/dos.h"
#include "platform/dos/dos_internal.h"

namespace {

void SharingPause() {
  int ms = DosSharePauseMs * DosState().SharePauseCount;
  struct timespec pause {ms / 1000, (ms % 1000) * 1000000L};
  while (nanosleep(&pause, &pause) != 0 && errno == EINTR) {
  }
}

// One attempt: 0, or the DOS error.
int TryLock(int fd, struct flock& range) {
  while (fcntl(fd, F_OFD_SETLK, &range) != 0) {
    if (errno == EINTR) continue;
    if (errno == EAGAIN || errno == EACCES) return DosLockViolation;
    return DosErrorFromErrno(errno, DosHostAction::File);
  }
  return DosOk;
}

int SetLock(DosFile& file, short type, uint32_t offset, uint32_t length) {
  if (int error = DosBeginOperation()) return error;
  // Under a lock the file is counted afresh: another program may have
  // grown it before the lock was had.
  file.OpenedSize = -1;
  if (!DosIsOpen(file)) return DosInvalidHandle;
  struct flock range {};
  range.l_type = type;
  range.l_whence = SEEK_SET;
  range.l_start = offset;
  range.l_len = length == 0 ? 1 : length;  // 0 would mean "to the end and beyond"
  range.l_pid = 0;
  int result = TryLock(file.Handle, range);
  for (int retry = 0; result == DosLockViolation && retry < DosState().ShareRetries; ++retry) {
    SharingPause();
    result = TryLock(file.Handle, range);
  }
  return result;
}

}  // namespace

int DosLockRange(DosFile& file, uint32_t offset, uint32_t length) {
  return SetLock(file, file.Writable ? F_WRLCK : F_RDLCK, offset, length);
}

int DosUnlockRange(DosFile& file, uint32_t offset, uint32_t length) {
  return SetLock(file, F_UNLCK, offset, length);
}

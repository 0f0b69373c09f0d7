// Record files: fixed-size records read and written whole, opened in the
// mode of DosFileMode as Turbo Pascal's Reset does. A short or missing
// record is a read error (100); a write that cannot complete is 101.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "platform/dos/dos.h"
#include "platform/dos/dos_internal.h"

namespace {

// Only the low four bits choose the access, so 0x42 counts as 2 and opens for reading and writing.
// Any value other than 0 and 1 does the same.
DosAccess AccessOfFileMode(uint8_t mode) {
  switch (mode & 0x0F) {
    case 0:
      return DosAccess::Read;
    case 1:
      return DosAccess::Write;
    default:
      return DosAccess::ReadWrite;
  }
}

// Where a transfer takes place: at the file's position, or at an offset
// with the position left alone.
constexpr off_t AtPosition = -1;

// pread leaves the file position where it was, which is what lets the "At" calls run between
// sequential reads without disturbing them.
ssize_t ReadSome(int fd, uint8_t* bytes, size_t size, off_t at) {
  return at == AtPosition ? read(fd, bytes, size) : pread(fd, bytes, size, at);
}

ssize_t WriteSome(int fd, const uint8_t* bytes, size_t size, off_t at) {
  return at == AtPosition ? write(fd, bytes, size) : pwrite(fd, bytes, size, at);
}

// Reads up to size bytes, going on after short reads; -1 on a host error.
ssize_t ReadFully(int fd, uint8_t* bytes, size_t size, off_t at) {
  size_t done = 0;
  while (done < size) {
    // pread does not advance anything, so the offset must grow with the bytes already taken: from
    // 352, after 100 bytes, the next read starts at 452. At the position the host advances it
    // itself.
    off_t from = at == AtPosition ? AtPosition : at + static_cast<off_t>(done);
    ssize_t got = ReadSome(fd, bytes + done, size - done, from);
    // A signal broke in before any byte was moved, so the same read is tried again.
    if (got < 0 && errno == EINTR) continue;
    // errno is left as the host set it, because callers turn it into a DOS error.
    if (got < 0) return -1;
    // End of file is not an error here; the caller sees it as a count smaller than size.
    if (got == 0) break;
    done += static_cast<size_t>(got);
  }
  return static_cast<ssize_t>(done);
}

// Gives a DOS error code, not a byte count as ReadFully does. Bytes written before a failure stay
// in the file.
int WriteFully(int fd, const uint8_t* bytes, size_t size, off_t at) {
  size_t done = 0;
  while (done < size) {
    off_t from = at == AtPosition ? AtPosition : at + static_cast<off_t>(done);
    ssize_t put = WriteSome(fd, bytes + done, size - done, from);
    if (put < 0 && errno == EINTR) continue;
    if (put < 0) return DosErrorFromErrno(errno, DosHostAction::Write);
    // Without progress the loop would never end, so a write of nothing counts as a failed one.
    if (put == 0) return DosDiskWriteError;
    done += static_cast<size_t>(put);
  }
  return DosOk;
}

// The checks every record operation starts with; writes counts the ones
// that change the file.
int BeginRecordOperation(DosFile& file, bool writes = false) {
  if (int error = writes ? DosBeginWrite() : DosBeginOperation()) return error;
  if (!DosIsOpen(file)) return DosFileNotOpen;
  if (writes) file.OpenedSize = -1;
  return DosOk;
}

off_t RecordOffset(const DosFile& file, uint32_t recordNo) {
  // The cast comes before the multiplication so that it is done in off_t: record 30,000,000 of 176
  // bytes lies at 5,280,000,000, beyond 32 bits.
  return static_cast<off_t>(recordNo) * file.RecordSize;
}

// Whole records from offset at (or the position), count at most; a partial
// last record is not taken, and at the position it stays unread.
int ReadRecordsFrom(DosFile& file, off_t at, uint8_t* records, uint32_t count, uint32_t& got) {
  // Set first, so that a caller finds zero records after every kind of failure.
  got = 0;
  if (int error = BeginRecordOperation(file)) return error;
  // The caller's buffer must have room for this many bytes, since a partial record is also read
  // into it.
  size_t wanted = static_cast<size_t>(count) * file.RecordSize;
  ssize_t bytes = ReadFully(file.Handle, records, wanted, at);
  if (bytes < 0) return DosErrorFromErrno(errno, DosHostAction::Read);
  // The record opens below never leave RecordSize at 0, which this division relies on. With
  // 176-byte records, 400 bytes give 2 whole ones and 48 left over.
  got = static_cast<uint32_t>(static_cast<size_t>(bytes) / file.RecordSize);
  size_t partial = static_cast<size_t>(bytes) % file.RecordSize;
  // Steps back over the leftover bytes, 48 in that example, so the next read begins on a record
  // boundary. A read at an offset never moved the position and needs no such step.
  if (partial != 0 && at == AtPosition) lseek(file.Handle, -static_cast<off_t>(partial), SEEK_CUR);
  return DosOk;
}

int WriteRecordsTo(DosFile& file, off_t at, const uint8_t* records, uint32_t count) {
  if (int error = BeginRecordOperation(file, true)) return error;
  if (!file.Writable) return DosAccessDenied;
  return WriteFully(file.Handle, records, static_cast<size_t>(count) * file.RecordSize, at);
}

}  // namespace

// Neither counts as an operation nor sets the I/O result; both are left to the caller.
int DosWriteAll(int fd, const uint8_t* bytes, size_t size) { return WriteFully(fd, bytes, size, AtPosition); }

int DosOpenRecords(DosFile& file, const std::string& path, uint32_t recordSize) {
  // A record size of 0 becomes 1, which makes the file a sequence of bytes and keeps the divisions
  // by RecordSize valid.
  file.RecordSize = recordSize == 0 ? 1 : recordSize;
  file.IsText = false;
  return DosOpenHostFile(file, path, AccessOfFileMode(DosFileMode), 0);
}

int DosCreateRecords(DosFile& file, const std::string& path, uint32_t recordSize) {
  file.RecordSize = recordSize == 0 ? 1 : recordSize;
  file.IsText = false;
  // Opens for reading and writing whatever DosFileMode says, and empties a file that already
  // exists.
  return DosOpenHostFile(file, path, DosAccess::ReadWrite, O_CREAT | O_TRUNC);
}

int DosSeekRecord(DosFile& file, uint32_t recordNo) {
  if (int error = BeginRecordOperation(file)) return error;
  if (lseek(file.Handle, RecordOffset(file, recordNo), SEEK_SET) < 0) {
    return DosErrorFromErrno(errno, DosHostAction::Read);
  }
  return DosOk;
}

int DosReadRecord(DosFile& file, uint8_t* record) {
  if (int error = BeginRecordOperation(file)) return error;
  ssize_t got = ReadFully(file.Handle, record, file.RecordSize, AtPosition);
  if (got < 0) return DosErrorFromErrno(errno, DosHostAction::Read);
  if (static_cast<size_t>(got) < file.RecordSize) return DosDiskReadError;
  return DosOk;
}

int DosReadRecords(DosFile& file, uint8_t* records, uint32_t count, uint32_t& got) {
  return ReadRecordsFrom(file, AtPosition, records, count, got);
}

int DosReadRecordsAt(DosFile& file, uint32_t first, uint8_t* records, uint32_t count, uint32_t& got) {
  return ReadRecordsFrom(file, RecordOffset(file, first), records, count, got);
}

int DosWriteRecord(DosFile& file, const uint8_t* record) {
  // The shared path counts the operation and sets the result, so doing either here would do it
  // twice.
  return DosWriteRecords(file, record, 1);
}

int DosWriteRecords(DosFile& file, const uint8_t* records, uint32_t count) {
  return WriteRecordsTo(file, AtPosition, records, count);
}

int DosWriteRecordsAt(DosFile& file, uint32_t first, const uint8_t* records, uint32_t count) {
  return WriteRecordsTo(file, RecordOffset(file, first), records, count);
}

int DosRecordCount(DosFile& file, uint32_t& count) {
  count = 0;
  if (int error = BeginRecordOperation(file)) return error;
  // Right after the open, its look holds the size: a count taken then is
  // one taken at the open.
  if (file.OpenedSize >= 0) {
    count = static_cast<uint32_t>(static_cast<uint64_t>(file.OpenedSize) / file.RecordSize);
    file.OpenedSize = -1;
    return DosOk;
  }
  struct stat info;
  if (fstat(file.Handle, &info) != 0) {
    return DosErrorFromErrno(errno, DosHostAction::Read);
  }
  count = static_cast<uint32_t>(static_cast<uint64_t>(info.st_size) / file.RecordSize);
  return DosOk;
}

int DosRecordPosition(DosFile& file, uint32_t& recordNo) {
  recordNo = 0;
  if (int error = BeginRecordOperation(file)) return error;
  off_t offset = lseek(file.Handle, 0, SEEK_CUR);
  if (offset < 0) return DosErrorFromErrno(errno, DosHostAction::Read);
  recordNo = static_cast<uint32_t>(static_cast<uint64_t>(offset) / file.RecordSize);
  return DosOk;
}

int DosTruncate(DosFile& file) {
  if (int error = BeginRecordOperation(file, true)) return error;
  if (!file.Writable) return DosAccessDenied;
  off_t offset = lseek(file.Handle, 0, SEEK_CUR);
  if (offset < 0 || ftruncate(file.Handle, offset) != 0) {
    return DosErrorFromErrno(errno, DosHostAction::Write);
  }
  return DosOk;
}

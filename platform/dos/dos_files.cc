// Files as a whole: opening on the host (shared by record and text files),
// closing, and the operations by name (delete, rename, attributes, size,
// time stamp). The read-only attribute is the owner's write permission,
// checked by the layer itself so that it holds for every host user.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

#include "platform/dos/dos.h"
#include "platform/dos/dos_internal.h"

namespace {

bool IsReadOnly(const struct stat& info) { return (info.st_mode & S_IWUSR) == 0; }

// Finds an existing file (not a folder) by its DOS name. A file expected to
// be there is first looked at under its name as written; a name as likely
// missing (a delete to be sure it is gone) would be looked at twice so.
enum class Expect { Present, EitherWay };
int FindExistingFile(const std::string& dosPath, DosHostPath& path, Expect expect = Expect::Present) {
  if (expect == Expect::Present && DosFileAsWritten(dosPath, path)) return DosOk;
  if (int error = DosResolvePath(dosPath, path)) return error;
  if (path.Names.empty()) return DosAccessDenied;
  if (!path.LastStated) return DosFileNotFound;
  if (S_ISDIR(path.LastInfo.st_mode)) return DosAccessDenied;
  return DosOk;
}

void ForgetHandle(DosFile& file) {
  file.Handle = -1;
  file.Writable = false;
  // The read-ahead buffer is kept for the next file opened on the record.
  file.ReadPos = 0;
  file.ReadEnd = 0;
  file.HostEnd = false;
  file.OpenedSize = -1;
}

void TakeHandle(DosFile& file, int fd, bool writing, const std::string& dosName) {
  ForgetHandle(file);
  file.Handle = fd;
  file.Writable = writing;
  file.Name = dosName;
}

// Whether an open descriptor holds a file the access may use: not a
// folder, and not read-only when it is to be written. A text file opened
// for reading is told by its first read (a folder refuses to be read), so
// that the look costs nothing beside the read it needs anyway; otherwise
// the look's size serves the first record count.
bool OpenedAFile(DosFile& file, bool writing) {
  if (file.IsText && !writing) return DosFillReadAhead(file) == DosOk;
  struct stat info;
  if (fstat(file.Handle, &info) != 0 || S_ISDIR(info.st_mode)) return false;
  if (writing && IsReadOnly(info)) return false;
  file.OpenedSize = info.st_size;
  return true;
}

// Opens an existing file under its name exactly as written, no folder on
// the way looked up: one open and a look at what it opened, where the full
// lookup would stat the folders and the name first. A name that exists as
// written is what the lookup finds. False when the name is not there as
// written, or is a folder, read-only for a write, or a text whose first read
// failed; the full lookup then finds what the name means and gives the error.
// hostFlags may add O_APPEND.
bool OpenAsWritten(DosFile& file, const std::string& path, DosAccess access, int hostFlags) {
  DosHostPath host;
  if (DosWrittenHostPath(path, host) != DosOk || host.Names.empty() || DosHasWildcard(host.Names.back())) {
    return false;
  }
  int mode = access == DosAccess::Read ? O_RDONLY : access == DosAccess::Write ? O_WRONLY : O_RDWR;
  int fd = open(host.Host.c_str(), mode | hostFlags | O_CLOEXEC);
  if (fd < 0) return false;
  bool writing = access != DosAccess::Read;
  TakeHandle(file, fd, writing, DosFullName(host.Drive, host.Names));
  if (OpenedAFile(file, writing)) return true;
  close(fd);
  ForgetHandle(file);
  return false;
}

}  // namespace

int DosOpenHostFile(DosFile& file, const std::string& path, DosAccess access, int hostFlags) {
  if (DosIsOpen(file)) {
    close(file.Handle);
    ForgetHandle(file);
  }
  bool changes = (hostFlags & (O_CREAT | O_TRUNC)) != 0;
  if (int error = changes ? DosBeginWrite() : DosBeginOperation()) return error;
  if ((hostFlags & ~O_APPEND) == 0 && OpenAsWritten(file, path, access, hostFlags)) return DosOk;
  DosHostPath host;
  if (int error = DosResolvePath(path, host)) return error;
  bool create = (hostFlags & O_CREAT) != 0;
  if (host.Names.empty()) return DosAccessDenied;
  if (DosHasWildcard(host.Names.back())) {
    return create ? DosPathNotFound : DosFileNotFound;
  }
  const struct stat& info = host.LastInfo;
  bool exists = host.LastStated;
  if (!exists && !create) return DosFileNotFound;
  if (exists && S_ISDIR(info.st_mode)) return DosAccessDenied;
  bool writing = access != DosAccess::Read;
  if (exists && writing && IsReadOnly(info)) return DosAccessDenied;
  int mode = access == DosAccess::Read ? O_RDONLY : access == DosAccess::Write ? O_WRONLY : O_RDWR;
  int fd = open(host.Host.c_str(), mode | hostFlags | O_CLOEXEC, 0666);
  if (fd < 0) return DosErrorFromErrno(errno, DosHostAction::File);
  if (!exists) DosNoteMadeName(host.Host);
  TakeHandle(file, fd, writing, DosFullName(host.Drive, host.Names));
  return DosOk;
}

int DosClose(DosFile& file) {
  if (int error = DosBeginOperation()) return error;
  if (!DosIsOpen(file)) return DosFileNotOpen;
  int result = close(file.Handle) == 0 ? DosOk : DosErrorFromErrno(errno, DosHostAction::Write);
  ForgetHandle(file);
  return result;
}

int DosDeleteFile(const std::string& path) {
  if (int error = DosBeginWrite()) return error;
  DosHostPath host;
  if (int error = FindExistingFile(path, host, Expect::EitherWay)) return error;
  if (IsReadOnly(host.LastInfo)) return DosAccessDenied;
  if (unlink(host.Host.c_str()) != 0) {
    return DosErrorFromErrno(errno, DosHostAction::File);
  }
  return DosOk;
}

int DosRenameFile(const std::string& from, const std::string& to) {
  if (int error = DosBeginWrite()) return error;
  DosHostPath source;
  if (int error = DosResolvePath(from, source)) return error;
  if (source.Names.empty() || !source.LastExists) return DosFileNotFound;
  DosHostPath target;
  if (int error = DosResolvePath(to, target)) return error;
  if (target.Drive != source.Drive) return DosNotSameDevice;
  if (target.Names.empty() || DosHasWildcard(target.Names.back())) {
    return DosPathNotFound;
  }
  std::string targetHost = target.Host;
  if (target.LastExists) {
    // Only a change of case may land on an existing name: the same file.
    if (target.Host != source.Host) return DosAccessDenied;
    DosPathParts given;
    DosSplitPath(to, given);
    target.Names.back() = given.Names.back();
    targetHost = DosHostJoin(target.Drive, target.Names);
  }
  if (rename(source.Host.c_str(), targetHost.c_str()) != 0) {
    return DosErrorFromErrno(errno, DosHostAction::File);
  }
  DosNoteMadeName(targetHost);
  return DosOk;
}

int DosSetAttributes(const std::string& path, uint8_t attributes) {
  if (int error = DosBeginWrite()) return error;
  DosHostPath host;
  if (int error = FindExistingFile(path, host)) return error;
  mode_t mode = host.LastInfo.st_mode & 07777;
  mode = (attributes & DosAttrReadOnly) ? mode & ~(S_IWUSR | S_IWGRP | S_IWOTH) : mode | S_IWUSR;
  if (chmod(host.Host.c_str(), mode) != 0) {
    return DosErrorFromErrno(errno, DosHostAction::File);
  }
  return DosOk;
}

int DosFileSize(const std::string& path, uint32_t& bytes) {
  bytes = 0;
  if (int error = DosBeginOperation()) return error;
  DosHostPath host;
  if (int error = FindExistingFile(path, host)) return error;
  off_t size = host.LastInfo.st_size;
  bytes = size > 0xFFFFFFFF ? 0xFFFFFFFF : static_cast<uint32_t>(size);
  return DosOk;
}

int DosFileTime(const std::string& path, uint32_t& packedTime) {
  packedTime = 0;
  if (int error = DosBeginOperation()) return error;
  DosHostPath host;
  if (int error = FindExistingFile(path, host)) return error;
  packedTime = DosPackHostTime(host.LastInfo.st_mtime);
  return DosOk;
}

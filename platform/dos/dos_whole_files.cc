// Files made whole: a file that a program makes because it is missing is
// written under a temporary name in its own folder and only then put at its
// name, by a link that fails when the name is taken. No program ever opens
// it part-made, a program killed on the way leaves at most a temporary file
// (a name no DOS search sees), and of programs making it at once one wins
// and the others use its file.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

#include "platform/dos/dos.h"
#include "platform/dos/dos_internal.h"

namespace {

// Temporary names tried before giving up (a dead process of the same
// number may have left some behind).
constexpr int TemporaryNameTries = 100;

// A name of this process that is no 8.3 name, so that directory searches
// never show it: ".norda-1234-0.tmp". Each is gone again before the
// operation returns, so the next one may take the same.
std::string TemporaryName(int attempt) {
  return ".norda-" + std::to_string(getpid()) + "-" + std::to_string(attempt) + ".tmp";
}

// Writes the bytes to a new temporary file in the folder. They are not
// forced to the disk: a power cut that leaves a linked file shorter than its
// header leaves one that the door makes anew as missing.
int WriteTemporary(const std::string& folder, std::string_view bytes, std::string& temporary) {
  int fd = -1;
  for (int attempt = 0; fd < 0 && attempt < TemporaryNameTries; ++attempt) {
    temporary = DosHostChild(folder, TemporaryName(attempt));
    fd = open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0 && errno != EEXIST) return DosErrorFromErrno(errno, DosHostAction::File);
  }
  if (fd < 0) return DosAccessDenied;
  int result = DosWriteAll(fd, reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
  if (close(fd) != 0 && result == DosOk) result = DosErrorFromErrno(errno, DosHostAction::Write);
  if (result != DosOk) unlink(temporary.c_str());
  return result;
}

bool SameFile(const struct stat& a, const struct stat& b) { return a.st_ino == b.st_ino && a.st_dev == b.st_dev; }

// A file at the name too short to be one is replaced by the temporary file.
// The check is made again with the short file locked whole, and only while
// the name still holds that file: of programs replacing it at once, the
// first replaces it and the others, let in after it, find the name holding
// another file. Gives 0 when this call replaced it, 80 when it is kept.
int ReplaceShortFile(const std::string& name, const std::string& temporary, uint32_t minimumSize) {
  int fd = open(name.c_str(), O_RDWR | O_CLOEXEC);
  if (fd < 0) return errno == ENOENT ? DosFileExists : DosErrorFromErrno(errno, DosHostAction::File);
  struct flock whole {};
  whole.l_type = F_WRLCK;
  whole.l_whence = SEEK_SET;  // l_start 0, l_len 0: the whole file and beyond
  int locked;
  do locked = fcntl(fd, F_OFD_SETLKW, &whole);
  while (locked != 0 && errno == EINTR);
  int result = locked == 0 ? DosFileExists : DosErrorFromErrno(errno, DosHostAction::File);
  struct stat held {}, named {};
  bool stillShort = locked == 0 && fstat(fd, &held) == 0 && stat(name.c_str(), &named) == 0 &&
                    SameFile(held, named) && held.st_size < static_cast<off_t>(minimumSize);
  if (stillShort) {
    result = rename(temporary.c_str(), name.c_str()) == 0 ? DosOk : DosErrorFromErrno(errno, DosHostAction::File);
  }
  close(fd);  // gives the lock back
  return result;
}

// Gives the temporary file a second name, the file's own, only while that
// name is free: a link, or on a file system without links a rename that
// never replaces.
bool LinkWhileFree(const std::string& temporary, const std::string& name) {
  if (link(temporary.c_str(), name.c_str()) == 0) return true;
  if (errno != EPERM && errno != EOPNOTSUPP) return false;
  return renameat2(AT_FDCWD, temporary.c_str(), AT_FDCWD, name.c_str(), RENAME_NOREPLACE) == 0;
}

// Puts the finished temporary file at the name: linked while the name is
// free, else over a file too short to be one. The one place where a made
// file appears at its name.
int PlaceTemporary(const DosHostPath& path, const std::string& temporary, uint32_t minimumSize) {
  int result = DosFileExists;
  if (!path.LastExists) {
    if (LinkWhileFree(temporary, path.Host)) result = DosOk;
    else if (errno != EEXIST) result = DosErrorFromErrno(errno, DosHostAction::File);
  }
  if (result == DosFileExists && minimumSize > 0) result = ReplaceShortFile(path.Host, temporary, minimumSize);
  unlink(temporary.c_str());  // gone already when it was renamed
  if (result == DosOk) DosNoteMadeName(path.Host);
  return result;
}

// Whether the name holds a file this call must leave alone: 80 for a file
// of at least minimumSize bytes, 5 for a folder, 0 when it is to be made.
int ExistingFileKept(const DosHostPath& path, uint32_t minimumSize) {
  if (!path.LastExists) return DosOk;
  // A name the lookup saw only in its folder's listing was made meanwhile
  // (or is a link to nothing): a look of its own tells.
  struct stat info = path.LastInfo;
  if (!path.LastStated && stat(path.Host.c_str(), &info) != 0) return DosAccessDenied;
  if (S_ISDIR(info.st_mode)) return DosAccessDenied;
  return info.st_size < static_cast<off_t>(minimumSize) ? DosOk : DosFileExists;
}

// Whether a whole file stands at the name exactly as written.
bool WholeAsWritten(const std::string& path, uint32_t minimumSize) {
  DosHostPath written;
  return DosFileAsWritten(path, written) && written.LastInfo.st_size >= static_cast<off_t>(minimumSize);
}

}  // namespace

int DosMakeWholeFile(const std::string& path, std::string_view bytes, uint32_t minimumSize) {
  if (int error = DosBeginWrite()) return error;
  if (WholeAsWritten(path, minimumSize)) return DosFileExists;
  DosHostPath host;
  if (int error = DosResolvePath(path, host)) return error;
  if (host.Names.empty()) return DosAccessDenied;
  if (DosHasWildcard(host.Names.back())) return DosPathNotFound;
  if (int kept = ExistingFileKept(host, minimumSize)) return kept;
  std::string folder = host.Host.substr(0, host.Host.rfind('/'));
  std::string temporary;
  if (int error = WriteTemporary(folder.empty() ? "/" : folder, bytes, temporary)) return error;
  return PlaceTemporary(host, temporary, minimumSize);
}

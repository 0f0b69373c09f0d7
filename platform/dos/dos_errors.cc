// Host errors turned into the DOS error numbers the door quotes: the one
// place where errno is read as a DOS error.
#include <cerrno>

#include "platform/dos/dos.h"
#include "platform/dos/dos_internal.h"

int DosErrorFromErrno(int hostError, DosHostAction action) {
  switch (hostError) {
    case 0:
      return DosOk;
    case ENOENT:
      return action == DosHostAction::Folder ? DosPathNotFound : DosFileNotFound;
    case ENOTDIR:
    case ENAMETOOLONG:
    case ELOOP:
      return DosPathNotFound;
    case EACCES:
    case EPERM:
    case EROFS:
    case EISDIR:
    case EEXIST:
    case ETXTBSY:
    case ENOTEMPTY:
    case EBUSY:
      return DosAccessDenied;
    case EMFILE:
    case ENFILE:
      return DosTooManyOpenFiles;
    case EBADF:
      return DosInvalidHandle;
    case ENOMEM:
      return DosNotEnoughMemory;
    case ENOEXEC:
      return DosInvalidFormat;
    case EXDEV:
      return DosNotSameDevice;
    case ENOSPC:
    case EDQUOT:
    case EFBIG:
      return DosDiskWriteError;
    case EIO:
      return action == DosHostAction::Write ? DosDiskWriteError : DosDiskReadError;
    default:
      return DosGeneralFailure;
  }
}

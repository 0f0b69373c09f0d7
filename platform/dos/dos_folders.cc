// Current drive and a current folder per drive, kept by the layer as DOS
// keeps them (the host process never changes its own directory), and
// making and removing folders.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <ctime>
#include <filesystem>

#include "platform/dos/dos.h"
#include "platform/dos/dos_internal.h"

namespace {

// How far back the time stamp of a folder the layer made is set.
constexpr time_t SetBackSeconds = 10;

// Gives a folder the layer has just made a time stamp in the past. Any
// change to its names from now on, by any program, sets the stamp to the
// present, so the stamp tells every change at once: the folder's listing is
// trusted from the first look rather than only once a stamp of the present
// has settled. A listing kept of an earlier folder at that path is
// forgotten, its stamp being no guide to this one. A folder whose stamp
// cannot be set is only looked at more often.
void SetFolderTimeBack(const std::string& hostFolder) {
  DosState().FolderListings.erase(hostFolder);
  timespec now {};
  clock_gettime(CLOCK_REALTIME, &now);
  timespec times[2] = {{0, UTIME_OMIT}, {now.tv_sec - SetBackSeconds, now.tv_nsec}};
  (void)utimensat(AT_FDCWD, hostFolder.c_str(), times, 0);
}

}  // namespace

char DosCurrentDrive() { return static_cast<char>('A' + DosState().CurrentDrive); }

int DosSetDrive(char drive) {
  if (drive == 0) return DosInvalidDrive;
  int number = DosDriveNumber(drive);
  if (number < 0) return DosInvalidDrive;
  DosState().CurrentDrive = number;
  return DosOk;
}

int DosChangeDir(const std::string& path) {
  if (int error = DosBeginOperation()) return error;
  if (path.empty()) return DosPathNotFound;
  DosHostPath folder;
  if (int error = DosResolvePath(path, folder)) return error;
  if (!folder.LastStated || !S_ISDIR(folder.LastInfo.st_mode)) return DosPathNotFound;
  DosMachineState& state = DosState();
  state.CurrentFolder[folder.Drive] = folder.Names;
  if (path.size() >= 2 && path[1] == ':') state.CurrentDrive = folder.Drive;
  return DosOk;
}

int DosMakeDir(const std::string& path) {
  if (int error = DosBeginWrite()) return error;
  DosHostPath folder;
  if (int error = DosResolvePath(path, folder)) return error;
  if (folder.Names.empty() || DosHasWildcard(folder.Names.back())) {
    return DosPathNotFound;
  }
  if (folder.LastExists) return DosAccessDenied;
  if (mkdir(folder.Host.c_str(), 0777) != 0) {
    return DosErrorFromErrno(errno, DosHostAction::Folder);
  }
  SetFolderTimeBack(folder.Host);
  DosNoteMadeName(folder.Host);
  return DosOk;
}

int DosRemoveDir(const std::string& path) {
  if (int error = DosBeginWrite()) return error;
  DosHostPath folder;
  if (int error = DosResolvePath(path, folder)) return error;
  if (!folder.LastExists) return DosPathNotFound;
  if (folder.Names == DosState().CurrentFolder[folder.Drive]) {
    return DosCannotRemoveCurrentDir;
  }
  if (folder.Names.empty()) return DosAccessDenied;
  if (rmdir(folder.Host.c_str()) != 0) {
    return DosErrorFromErrno(errno, DosHostAction::Folder);
  }
  return DosOk;
}

int DosEmptyCurrentFolder(uint32_t& removed) {
  removed = 0;
  if (int error = DosBeginOperation()) return error;
  const DosMachineState& state = DosState();
  if (state.CurrentFolder[state.CurrentDrive].empty()) return DosAccessDenied;
  std::error_code ignored;
  std::filesystem::directory_iterator entry(DosCurrentHostFolder(), ignored);
  if (ignored) return DosPathNotFound;
  std::vector<std::filesystem::path> found;
  for (; !ignored && entry != std::filesystem::directory_iterator(); entry.increment(ignored)) {
    found.push_back(entry->path());
  }
  for (const std::filesystem::path& path : found) {
    std::uintmax_t count = std::filesystem::remove_all(path, ignored);
    if (count != static_cast<std::uintmax_t>(-1)) removed += static_cast<uint32_t>(count);
  }
  return DosOk;
}

int DosGetDir(char drive, std::string& folder) {
  int number = DosDriveNumber(drive);
  if (number < 0) {
    folder.clear();
    return DosInvalidDrive;
  }
  folder = std::string(1, static_cast<char>('A' + number)) + ":";
  for (const std::string& name : DosState().CurrentFolder[number]) folder += "\\" + name;
  if (DosState().CurrentFolder[number].empty()) folder += "\\";
  folder = DosUpper(folder);
  return DosOk;
}

// The host folder a child program starts in: the current DOS folder of the
// current drive.
std::string DosCurrentHostFolder() {
  const DosMachineState& state = DosState();
  return DosHostJoin(state.CurrentDrive, state.CurrentFolder[state.CurrentDrive]);
}

// The DOS machine's own state and the helpers its files share; not for the
// door's code, which sees only dos.h.
#pragma once

#include <sys/stat.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

struct DosFile;

constexpr int DosDriveCount = 26;  // A: to Z:

// A host folder as it was when its listing chose a name: the name holds as
// long as the folder's entries are unchanged.
struct DosListingStamp {
  std::string Folder;       // host path ("/srv/bbs/gt")
  int64_t Seconds = 0;      // time of its last change
  int64_t Nanoseconds = 0;
  uint64_t Inode = 0;
  uint64_t Device = 0;
};

// What one listing of a host folder told: the least host spelling of each
// name, by its upper-case form, trusted while the folder is as it was then.
struct DosFolderListing {
  DosListingStamp Stamp;
  bool Trusted = false;  // taken when the folder had settled: may serve later lookups
  std::unordered_map<std::string, std::string> Names;  // "GT.CNF" -> "gt.cnf"
};

// The host folders a DOS folder path was matched to.
struct DosFolderMatch {
  std::vector<std::string> Names;         // host names from the drive's root ({"gt", "lines"})
  std::vector<DosListingStamp> Listings;  // folders whose listing chose a name
  std::string HostFolder;                 // the drive's root joined with Names
};

// Everything the DOS layer remembers, in one record so that a test can reset
// the whole machine at once (DosResetMachine).
struct DosMachineState {
  bool Loaded = false;                       // drive map read from the environment
  std::string DriveFolder[DosDriveCount];    // host folder of each drive ("/srv/bbs"); "" unmapped
  std::string DriveRealFolder[DosDriveCount];  // the same with links resolved ("/srv/bbs")
  std::vector<std::string> CurrentFolder[DosDriveCount];  // host names below the root ({"gt", "work"})
  int CurrentDrive = 2;                      // 0 = A:, 2 = C:
  bool TestClockOn = false;                  // DosNow gives the test moment
  int64_t TestClockHundredths = 0;           // test moment: host seconds since 1970 x 100
  int64_t TestFreeSpace = -1;                // bytes DosDiskFree gives; -1 = real figure
  uint32_t OperationCount = 0;               // file operations done
  uint32_t FailAtOperation = 0;              // operation number that fails; 0 = none
  int FailError = 0;                         // the error it fails with
  bool FailFromEnvironment = false;          // set by NORDA_FAIL_OPERATION: told at program end
  uint32_t FailedOperation = 0;              // the operation that failed; 0 while none has
  uint32_t WriteCount = 0;                   // operations done that change a file or folder
  uint32_t KillAtWrite = 0;                  // write before which the run is killed; 0 = none
  bool KillFromEnvironment = false;          // set by NORDA_KILL_AT_WRITE: told at program end
  uint16_t ShareRetries = 3;                 // sharing retry count (440Bh), DOS's default
  uint16_t SharePauseCount = 1;              // pauses between two retries
  std::vector<void (*)()> ExitHandlers;      // oldest first; kept by DosResetMachine
  bool EndingProgram = false;                // DosEndProgram is running the handlers
  // Folder paths already matched, by drive and names as written ("C\GT\LINES").
  std::unordered_map<std::string, DosFolderMatch> FolderMatches;
  // Listings of host folders by host path, for names only a listing finds.
  std::unordered_map<std::string, DosFolderListing> FolderListings;
};

// The one machine, with the drive map loaded on first use. Every file
// operation calls it, so that once loaded it costs one look at a pointer.
extern DosMachineState* DosLoadedState;  // null until the first use
DosMachineState& DosFirstState();
inline DosMachineState& DosState() {
  if (DosLoadedState != nullptr) [[likely]] return *DosLoadedState;
  return DosFirstState();
}
// Reads the drive map and the start-up drive and folder from the host.
void DosLoadMachine(DosMachineState& state);

// One pause of the sharing retry, in milliseconds: long enough that a door
// holding a lock for one record's read and write lets go within a retry.
constexpr int DosSharePauseMs = 20;

// Counts one file operation; gives the injected error when this one is to
// fail, else 0.
int DosBeginOperation();
// The same for an operation that may change a file or folder (creating,
// emptying, writing, truncating, deleting, renaming, attributes, making or
// removing a folder), which also counts as a write.
int DosBeginWrite();

// What the host was asked to do when errno was set; the same errno means
// different DOS errors for a file and a folder.
enum class DosHostAction { File, Folder, Read, Write };
// The one mapping from a host errno to a DOS error number.
int DosErrorFromErrno(int hostError, DosHostAction action);

// A DOS path taken apart, before any host folder is looked at.
struct DosPathParts {
  int Drive = 0;                    // 0 = A:
  std::vector<std::string> Names;   // from the drive's root, "." and ".." applied
};
// Splits a DOS path into drive and names, relative paths on top of the
// drive's current folder. Gives 15 for an unmapped drive.
int DosSplitPath(const std::string& dosPath, DosPathParts& parts);
// A drive and names in full, upper-cased DOS form ("C:\GT\GT.CNF"). The
// host names a path resolved to give the same form as the names written.
std::string DosFullName(int drive, const std::vector<std::string>& names);

// A DOS path found on the host.
struct DosHostPath {
  int Drive = 0;                    // 0 = A:
  std::vector<std::string> Names;   // host names from the drive's root; the last may not exist
  bool LastExists = false;          // the last name was found on the host (always for the root)
  std::string Host;                 // the whole host path
  bool LastStated = false;          // the host path answered stat, with LastInfo
  struct stat LastInfo {};
};
// Finds a DOS path on the host: 15 unmapped drive, 3 a folder on the way
// missing (or not a folder).
int DosResolvePath(const std::string& dosPath, DosHostPath& path);
// The same with the last name left as written and not looked at (LastExists
// and LastStated false): for an open that tries the exact name first.
int DosResolveFolders(const std::string& dosPath, DosHostPath& path);
// Whether a file (not a folder) stands at the name exactly as written, path
// then filled and stated: one look, where the full lookup looks at the
// folders on the way first. A name that exists as written is what the full
// lookup finds. False for a name with a wildcard.
bool DosFileAsWritten(const std::string& dosPath, DosHostPath& path);

// The door made a name on the host (a file created, a folder made, a
// rename's target; hostPath is its whole host path): a listing of its folder
// kept in memory learns of it, so the name is never taken there for
// missing. Every way the layer makes a name calls it.
void DosNoteMadeName(const std::string& hostPath);

// The host folder under a drive's root for the names given.
std::string DosHostJoin(int drive, const std::vector<std::string>& names);
// A DOS path on the host with every name as written, nothing looked up:
// the path a name that exists as written resolves to. Error 3 for a name
// the host cannot hold.
int DosWrittenHostPath(const std::string& dosPath, DosHostPath& path);
// A name in a host folder: folder + "/" + name, one "/" between them.
std::string DosHostChild(const std::string& folder, const std::string& name);
// Drive number (0 = A:) for "0 = current" or a letter; -1 when not mapped.
int DosDriveNumber(char drive);

// The host folder of the current drive's current folder.
std::string DosCurrentHostFolder();

// Opens a file for the record and text procedures, closing it first when it
// is open; hostFlags adds O_CREAT | O_TRUNC (make or empty) or O_APPEND.
// Counts as one file operation.
enum class DosAccess { Read, Write, ReadWrite };
int DosOpenHostFile(DosFile& file, const std::string& path, DosAccess access, int hostFlags);

// A text file's read-ahead made ready: at least one unread byte unless the
// host file has ended; the DOS error of a failed host read.
int DosFillReadAhead(DosFile& file);

// Writes all bytes or gives the DOS error; a write the host cuts short
// (disk full) is 101.
int DosWriteAll(int fd, const uint8_t* bytes, size_t size);

// Whether a name holds "*" or "?": one pass over it, as every open asks.
inline bool DosHasWildcard(const std::string& name) {
  for (char c : name) {
    if (c == '*' || c == '?') return true;
  }
  return false;
}

std::string DosUpper(const std::string& text);
void DosMakeUpper(std::string& text);  // the same in place
// Host time (seconds since 1970) as a packed DOS time stamp in local time.
uint32_t DosPackHostTime(int64_t hostSeconds);

// The DOS machine: drives, paths, files, directories, clock, free space,
// exec and program end, as the door's DOS services behave, over Linux.
//
// Every file operation of the door goes through this seam. Each operation
// returns its DOS error number (0 for success), and nothing else keeps it:
// the caller checks it where the call is made (CheckIo), or says why it may
// be dropped.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// DOS error numbers and the run-time error numbers of the door's file I/O.
constexpr int DosOk = 0;
constexpr int DosFileNotFound = 2;
constexpr int DosPathNotFound = 3;
constexpr int DosTooManyOpenFiles = 4;
constexpr int DosAccessDenied = 5;
constexpr int DosInvalidHandle = 6;
constexpr int DosNotEnoughMemory = 8;
constexpr int DosInvalidFormat = 11;
constexpr int DosInvalidDrive = 15;
constexpr int DosCannotRemoveCurrentDir = 16;
constexpr int DosNotSameDevice = 17;
constexpr int DosNoMoreFiles = 18;
constexpr int DosLockViolation = 33;  // a byte range another process holds locked
constexpr int DosFileExists = 80;     // a name that is there, where a new file was to be made
constexpr int DosGeneralFailure = 31;   // a host error with no closer DOS meaning
constexpr int DosDiskReadError = 100;   // read past the end, or a short record
constexpr int DosDiskWriteError = 101;  // disk full
constexpr int DosFileNotOpen = 103;
constexpr int DosFileNotOpenForInput = 104;   // reading a text file opened for writing
constexpr int DosFileNotOpenForOutput = 105;  // writing a text file opened for reading

// Attributes of directory entries.
constexpr uint8_t DosAttrReadOnly = 0x01;
constexpr uint8_t DosAttrHidden = 0x02;
constexpr uint8_t DosAttrSystem = 0x04;
constexpr uint8_t DosAttrVolume = 0x08;
constexpr uint8_t DosAttrDirectory = 0x10;
constexpr uint8_t DosAttrArchive = 0x20;
constexpr uint8_t DosAttrAnyFile = 0x3F;

// File-open modes for record files (the low byte of DOS function 3Dh).
constexpr uint8_t DosModeReadOnly = 0x00;
constexpr uint8_t DosModeReadWrite = 0x02;  // compatibility mode, the value at program start
constexpr uint8_t DosModeReadWriteDenyNone = 0x42;

// ---------------------------------------------------------------- paths

// Turns a DOS path (drive optional, "\" or "/" separators, case-insensitive
// components, "." and "..") into the host path. Existing components are
// matched without regard to case; missing ones keep the case given.
// Returns 15 for an unmapped drive, 3 when a folder on the way is missing.
[[nodiscard]] int DosToHostPath(const std::string& dosPath, std::string& hostPath);

// The full, upper-cased DOS form of a path ("C:\GT\GT.CNF"), relative to the
// current drive and folder, as DOS function 60h gives it.
std::string DosFullPath(const std::string& dosPath);

// The DOS form of a host absolute path through the drive map ("" when no
// mapped drive holds it). A DOS path is returned upper-cased as it is.
std::string HostToDosPath(const std::string& hostPath);

// An environment variable. PATH, GTPATH and COMSPEC may be written in host
// form; they come back in DOS form (PATH entries outside every drive dropped,
// ";" separated out). A value is a host list, ":" or ";" separated, only
// when it starts with "/" ("C:\BIN" holds a colon); DOS forms come back as
// written, and the door upper-cases them itself.
std::string DosGetEnv(const std::string& name);

// A DOS path search: the name in the current folder, then in each folder of
// the ";"-separated list. Gives the full DOS name of the first match or "".
std::string DosFileSearch(const std::string& name, const std::string& folderList);

// ---------------------------------------------------------------- files

// An open (or closed) file. Plain record: the layer owns its fields.
struct DosFile {
  int Handle = -1;          // host descriptor; -1 while closed
  uint32_t RecordSize = 1;  // bytes per record; text files use 1
  bool IsText = false;      // opened as a text file of CR LF lines
  bool Writable = false;
  std::string Name;         // full DOS name it was opened under
  std::string ReadBuffer;   // text files: bytes read ahead, ReadEnd of them
  size_t ReadPos = 0;       // text files: next unread byte of ReadBuffer
  size_t ReadEnd = 0;
  bool HostEnd = false;     // text files: nothing more on the host side
  std::string LineCarry;    // text files: a line that ran across two reads
  // The size the open saw, for the first record count after it while this
  // program has neither written nor locked the file; -1 when none is known.
  int64_t OpenedSize = -1;
};

// The open mode used for record files, as Turbo Pascal's FileMode: 02h at
// program start, 42h (read/write, deny none) once start-up has set it. Only
// the access bits count; no share mode locks anything.
extern uint8_t DosFileMode;

// Record files of RecordSize-byte records.
[[nodiscard]] int DosOpenRecords(DosFile& file, const std::string& path, uint32_t recordSize);
[[nodiscard]] int DosCreateRecords(DosFile& file, const std::string& path, uint32_t recordSize);
[[nodiscard]] int DosSeekRecord(DosFile& file, uint32_t recordNo);
// Reads one whole record; a short or missing record is error 100.
[[nodiscard]] int DosReadRecord(DosFile& file, uint8_t* record);
// Reads up to count records; got receives the whole records read (error 0).
[[nodiscard]] int DosReadRecords(DosFile& file, uint8_t* records, uint32_t count, uint32_t& got);
[[nodiscard]] int DosWriteRecord(DosFile& file, const uint8_t* record);
[[nodiscard]] int DosWriteRecords(DosFile& file, const uint8_t* records, uint32_t count);
// The same from or at record first, the file's position left where it was:
// one host call where a seek and a transfer would be two.
[[nodiscard]] int DosReadRecordsAt(DosFile& file, uint32_t first, uint8_t* records, uint32_t count, uint32_t& got);
[[nodiscard]] int DosWriteRecordsAt(DosFile& file, uint32_t first, const uint8_t* records, uint32_t count);
// Whole records in the file; a last partial record is not counted.
[[nodiscard]] int DosRecordCount(DosFile& file, uint32_t& count);
[[nodiscard]] int DosRecordPosition(DosFile& file, uint32_t& recordNo);
// Cuts the file at the current position.
[[nodiscard]] int DosTruncate(DosFile& file);

// Text files. Lines end in CR LF (a lone LF also ends a line on reading);
// a line longer than 255 characters yields its first 255, the rest skipped.
[[nodiscard]] int DosOpenText(DosFile& file, const std::string& path);    // read
[[nodiscard]] int DosCreateText(DosFile& file, const std::string& path);  // write, emptied
[[nodiscard]] int DosAppendText(DosFile& file, const std::string& path);  // write at end; 2 when missing
// A lone CR also ends a line; a Ctrl-Z (1Ah) ends the text, as DOS does.
[[nodiscard]] int DosReadLine(DosFile& file, std::string& line);          // 100 at the end
// The lines already read ahead, as views of the file's own buffer without a
// copy, which hold until the next operation on the file: up to room of them
// into lines, at least one (the host read first when none waits) unless the
// text has ended, when count is 0 and the result 0. One operation.
[[nodiscard]] int DosReadLineViews(DosFile& file, std::string_view* lines, size_t room, size_t& count);
bool DosTextEof(DosFile& file);                             // nothing left to read
[[nodiscard]] int DosWriteText(DosFile& file, const std::string& text);   // bytes as they are
[[nodiscard]] int DosWriteLine(DosFile& file, const std::string& text);   // text + CR LF
// Back to the first line of a text file opened for reading.
[[nodiscard]] int DosRewindText(DosFile& file);

// Record locks, as DOS function 5Ch: locks or unlocks length bytes from
// offset of an open file (the range may lie past the file's end). A range
// that another open of the file holds locked is tried again as the sharing
// retry count says (DosSetShareRetry), and gives 33 when it stays held. The locks
// are exclusive for a file open for writing and shared for one open only
// for reading (the host allows no more). They are advisory
// (a program that takes none is never stopped by them), belong to this open
// of the file, hold between processes and go when the file is closed.
[[nodiscard]] int DosLockRange(DosFile& file, uint32_t offset, uint32_t length);
[[nodiscard]] int DosUnlockRange(DosFile& file, uint32_t offset, uint32_t length);

[[nodiscard]] int DosClose(DosFile& file);  // closing a closed file is error 103
inline bool DosIsOpen(const DosFile& file) { return file.Handle >= 0; }

// Makes a missing file whole: the bytes are written under a temporary name
// in the file's folder and linked to its name only while the name is free,
// so that no program ever sees the file part-made and a program killed on
// the way leaves the name free. A file at the name shorter than minimumSize
// bytes counts as missing and is replaced whole (0: any file is kept).
// Returns 0 when this call made the file and 80 when a file is there (there
// before, or made meanwhile by another program, which the caller then opens);
// else the DOS error (3 missing folder, 5 a folder at the name, 101 disk
// full), and the name is left as it was. One file operation, and one write.
[[nodiscard]] int DosMakeWholeFile(const std::string& path, std::string_view bytes, uint32_t minimumSize);

// By name. A read-only file (attribute 01h, kept as the host owner's write
// permission) cannot be deleted or opened for writing: 5. Renaming stays on
// one drive (17 otherwise) and never replaces a file (5).
[[nodiscard]] int DosDeleteFile(const std::string& path);
[[nodiscard]] int DosRenameFile(const std::string& from, const std::string& to);
// Only the read-only bit has a host meaning; the others are accepted.
[[nodiscard]] int DosSetAttributes(const std::string& path, uint8_t attributes);
[[nodiscard]] int DosFileSize(const std::string& path, uint32_t& bytes);
[[nodiscard]] int DosFileTime(const std::string& path, uint32_t& packedTime);

// ---------------------------------------------------------------- folders

// Current drive as a letter ('C'); SetDrive takes a letter.
char DosCurrentDrive();
[[nodiscard]] int DosSetDrive(char drive);
// A path with a drive letter also makes that drive current, as ChDir does.
[[nodiscard]] int DosChangeDir(const std::string& path);
[[nodiscard]] int DosMakeDir(const std::string& path);
[[nodiscard]] int DosRemoveDir(const std::string& path);
// Empties the current folder as DELTREE would: every file and folder in it,
// with all they hold, and also the host entries DOS cannot see (what an
// outside program left behind); links are removed, never followed. removed
// gets the number of entries removed at every depth. The root of a drive is
// never emptied (5). Errors after the start are ignored.
[[nodiscard]] int DosEmptyCurrentFolder(uint32_t& removed);
// Current folder of a drive (0 = current drive) as "C:\NORDA1.WRK".
[[nodiscard]] int DosGetDir(char drive, std::string& folder);

// Directory search (find first / find next) with DOS wildcards.
struct DosSearch {
  std::string Name;      // 8.3 name as found on the host, upper-cased as DOS gives it ("GT.CNF", "7")
  uint32_t Size = 0;     // bytes
  uint32_t Time = 0;     // packed DOS date (high word) and time (low word)
  uint8_t Attributes = 0;
  // The layer's own state of the search:
  std::vector<std::string> Pending;  // host names still to look at
  std::string HostFolder;
  std::string Pattern;   // upper-cased name pattern ("*.NDX", "*.")
  uint8_t WantedAttributes = 0;
};
// Ordinary files are always found; folders only when attributes holds
// DosAttrDirectory; "." and ".." are not given. Nothing found is 18, a
// missing folder 3.
[[nodiscard]] int DosFindFirst(const std::string& pattern, uint8_t attributes, DosSearch& search);
[[nodiscard]] int DosFindNext(DosSearch& search);  // 18 when no more files

// DOS wildcard match of a name against a pattern ("*.NDX", "BLT*.*",
// "NAME.QW?", "*." for names without extension), without regard to case;
// a name that is not a valid DOS name matches nothing.
bool DosNameMatches(const std::string& pattern, const std::string& name);
// A name DOS can hold: 1 to 8 characters, optionally "." and 1 to 3 more.
bool DosIsValidName(const std::string& name);

// Free bytes on a drive (0 = current), or -1 for an invalid drive.
int64_t DosDiskFree(char drive);

// ---------------------------------------------------------------- clock

struct DosDateTime {
  uint16_t Year = 1980;
  uint8_t Month = 1;       // 1..12
  uint8_t Day = 1;         // 1..31
  uint8_t DayOfWeek = 2;   // 0 = Sunday
  uint8_t Hour = 0;
  uint8_t Minute = 0;
  uint8_t Second = 0;
  uint8_t Hundredths = 0;
};
DosDateTime DosNow();
// Packed DOS date and time: date in the high word, time in the low word.
uint32_t DosPackTime(const DosDateTime& when);
DosDateTime DosUnpackTime(uint32_t packed);

// ---------------------------------------------------------------- exec, end

// Runs a program named by its DOS path with a command tail; the tail is
// split at blanks into arguments. The child starts in the current DOS folder
// with the door's environment, shares the terminal and inherits no file of
// the door. statusWord gets the DOS form of the exit status: low byte the
// exit code, high byte 0 for a normal end, 1 when a signal ended it.
// Returns 2 for a missing program (3 or 15 for its folder or drive, 5 when it
// may not be run, 11 when it is no program), 8 when it could not be started.
[[nodiscard]] int DosExec(const std::string& programPath, const std::string& tail, uint16_t& statusWord);

// The most one unpacking child may write into the current folder. The door
// sets it before it runs an unpacker; the archiver stand-ins stop at it and
// end with DosUnpackBoundExitCode, having moved nothing into the folder. It
// reaches them in their environment (NORDA_UNPACK_BYTES, NORDA_UNPACK_FILES),
// as a DOS door hands a child its settings.
struct DosUnpackBound {
  uint64_t Bytes = 0;    // over all members
  uint32_t Members = 0;  // files, folders and links alike
};
// A reply packet is one message file of 128-byte blocks and perhaps a few
// small files of the reader's: a thousand replies of 4 KB each are 4 MiB.
// Four times that, or 64 members, is no caller's real packet, and stays far
// below what a node's work folder may take of the boards' disk.
constexpr DosUnpackBound DosDefaultUnpackBound{16u << 20, 64};
// PKUNZIP's errorlevel for a full disk, which is what the bound stands for.
constexpr int DosUnpackBoundExitCode = 50;
// For every child started from now on.
void DosSetUnpackBound(const DosUnpackBound& bound);
// The bound this program was given (the default when none or a bad one).
DosUnpackBound DosGivenUnpackBound();

// Sets the sharing retry count (IOCTL 440Bh): how often a record lock that
// another process holds is tried again (3 at program start), with pauseCount
// pauses of 20 ms before each retry (1 at program start). Always succeeds.
[[nodiscard]] int DosSetShareRetry(uint16_t retries, uint16_t pauseCount);

// Handlers run by DosEndProgram, newest first, as the exit-procedure chain.
// A handler stays in the chain for every later end (a test process may run
// several) until it is removed; adding it again does nothing.
void DosAddExitHandler(void (*handler)());
void DosRemoveExitHandler(void (*handler)());

// What DosEndProgram throws; the program entry (and a test) catches it.
struct DosProgramEnd {
  int ExitCode;
};

// Ends the program: runs the exit handlers, then throws DosProgramEnd. A
// handler that ends the program itself sets the exit code, and the chain
// goes on with the next handler.
[[noreturn]] void DosEndProgram(int exitCode);

// At program start: closes every descriptor inherited beyond standard input,
// output and error, except those kept (a line the host hands over), so that
// neither the door nor its children hold what the host meant for itself.
void DosCloseInheritedHandles(const std::vector<int>& kept);

// ---------------------------------------------------------------- for tests

// Fixes the clock at a moment (it then stands still unless advanced).
void DosSetTestClock(const DosDateTime& when);
void DosAdvanceTestClock(double seconds);
void DosUseRealClock();
// Free space reported by DosDiskFree for every drive; -1 for the real figure.
void DosSetTestFreeSpace(int64_t bytes);
// The n-th file operation from now (1 = the next) fails with the error,
// before the host is touched; once only, 0 cancels. Counted: opening,
// creating, reading, writing, seeking, sizes, positions, truncating,
// closing, deleting, renaming, attributes, time stamps, find first/next,
// making, removing and changing folders, record locks. The environment
// variable NORDA_FAIL_OPERATION=n[,error] sets the same for a whole run
// (error 5 when none is given); the program's end then tells on standard
// error which operation failed, or how many there were when none did.
//
// NORDA_KILL_AT_WRITE=n kills the run with SIGKILL just before its n-th
// write (an operation that creates, empties, writes, truncates, deletes or
// renames a file, sets its attributes, or makes or removes a folder); a run
// that ends before it tells on standard error how many writes it made.
void DosFailFileOperation(uint32_t n, int error);
// File operations done since the program started.
uint32_t DosFileOperationCount();
// Forgets the current drives and folders, open searches and test settings,
// and reads the drive map from the environment again. The exit handlers stay.
void DosResetMachine();

// The session-wide records filled at start-up and living for the whole run:
// DoorSession (line, caller, time, options, folders), HostPaths (the host's
// folders from GTPATH and GT.CNF) and ClockState (the clock texts). One
// instance of each, below, because every subsystem reads them and the door
// has one caller at a time; and the one reset of every floor's records.
#pragma once

#include <cstdint>
#include <string>

// The drop file's time-bank values ("TB=" item of the flags word).
struct TimeBank {
  bool Active = false;           // valid item given and option B not set
  uint16_t RatePer100Kb = 0;     // credits deducted per 100 KB of tagged files sent
  uint16_t RatePerFile = 0;      // credits deducted per tagged file sent
  uint16_t DepositPerReply = 0;  // credits deposited per reply posted
  uint16_t DepositPerDownload = 0;
  uint16_t DepositCeiling = 0;   // most credits that may be deposited in all
  uint16_t DeductionCeiling = 0; // most credits that may be deducted in all
};

struct DoorSession {
  // Line and speeds.
  bool LocalMode = false;        // no serial line: drop file LOCAL or a five-parameter run
  bool LineOpen = false;         // the port is open and output also goes to the caller
  bool CarrierWatchOff = false;  // carrier loss ignored (while Upload runs)
  bool MultiLine = false;        // GT.CNF key LR set: PID record and sharing retries
  uint8_t ComPort = 0;           // 1..4, GT.CNF key CM
  uint8_t Node = 0;              // line number, GT.CNF key LN
  uint32_t PortSpeed = 0;        // 38400; 115200 fits too
  uint32_t ConnectSpeed = 0;     // 14400
  std::string PortSpeedText;     // "38400"; "0" in a five-parameter run
  std::string ConnectSpeedText;  // "14400"; "0" in a five-parameter run
  bool AnsiCaller = false;       // on in every local run

  // The caller.
  std::string UserName;          // "JOHN DOE", 30 at most
  std::string UserKey;           // UserName upper-cased: key of lookups and NORDA.CTL
  uint16_t NameHash = 0;         // CRC of UserKey
  std::string QwkUserName;       // host's form of the name cut to 25
  std::string UserInfo;          // second text field of the host user record, 20 at most
  char UserLevel = 0;            // access level character; lower is more privileged
  uint16_t UserRecordNo = 0;     // record in USER.CTL
  std::string UserFlags;         // flags word of the drop file; "ZZ" in a five-parameter run
  bool IsSysop = false;
  bool DotLinesAllowed = false;
  bool NetmailAlwaysCharged = false;
  bool IsNewUser = false;        // no NORDA.CTL record before this call
  uint16_t SettingsRecordNo = 0; // record in NORDA.CTL; 0 until loaded

  // Time.
  int16_t TimeAllowed = 0;       // minutes allowed in all
  int16_t StartMinute = 0;       // minute of day the caller's time began, 0..1439
  int16_t TimeLeft = 0;          // minutes left, kept current by WatchLine
  TimeBank Bank;

  // The run.
  bool PrepackMode = false;      // five-parameter D or U run without the menu
  bool LeaveFlag = false;        // Goodbye or Quit chosen
  char RunCommand = 0;           // third character of parameter 3 in a five-parameter run
  std::string DoorOptions;       // option letters given, upper case, each once
  std::string StartDir;          // "C:\GT": current folder when the door started
  std::string DosPath;           // PATH, upper-cased, ";" separated DOS folders
  std::string ComSpec;           // COMSPEC, upper-cased
  std::string WorkDrive;         // "C:" from parameter 2
  std::string WorkDirectory;     // "C:\NORDA1.WRK"; empty until made current
  bool InWorkDirectory = false;  // start-up made WorkDirectory current
  std::string LastFileName;      // full name of the file most recently opened

  // Shared by several commands.
  std::string HandshakeWord;     // "bo", or "sl" with option S
  bool HsLinkAvailable = false;  // HSLINK.EXE found on the path
};

struct HostPaths {
  std::string GtPath;            // "C:\GT": GT.CNF, GTUSER.BBS, NORDA.CNF ...
  std::string LineDir;           // LR: folder of PID_FILE.BBS; set in a multi-line installation
  std::string LocalDownloadDir;  // TP: local runs copy the packet here
  std::string LocalUploadDir;    // UP: local runs take the reply packet from here
  std::string BulletinDir;       // DD
  std::string SysopBase;         // SM: board folder of the sysop's board
  std::string DisplayDir;        // BB: second folder of display files
  std::string MainBase;          // MP: board folder of the main board
  std::string LogDir;            // LO: GT.LOG and the door's own log
  std::string LineDescription;   // LD: 20 characters at most, into the PID record
  std::string HomeDir;           // LineDir when set, else GtPath: the control files
};

// The clock texts and the status refresh minute, kept by WatchLine; the log
// stamps its lines with them.
struct ClockState {
  std::string ClockText;       // " 9:05", "12:30"
  std::string DateText;        // " 1-05-92"
  int LastRefreshMinute = -1;  // minute of day 0..1439 of the last refresh; -1 forces one
};

extern DoorSession Session;
extern HostPaths Host;
extern ClockState Clock;

// True when the door option letter (upper case) was given.
bool HasDoorOption(char letter);

// Puts every session-wide record of every floor back to its state before
// start-up (for tests and benchmarks): the records above, and each one
// registered with AddRecordReset.
void ResetSessionRecords();

// Registers how a record returns to its start-up state. Each floor calls
// it once, from the file that defines the record, while the program starts
// (so a record that is linked in is always reset); returns true for that
// one-line use.
bool AddRecordReset(void (*reset)());

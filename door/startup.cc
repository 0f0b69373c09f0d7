// The start-up sequence, in its fixed order of steps.
#include "door/startup.h"

#include "common/text.h"
#include "door/fatal_end.h"
#include "msgbase/board_state.h"
#include "platform/dos/dos.h"
#include "session/door_config.h"
#include "session/door_session.h"
#include "session/fatal.h"
#include "session/host_files.h"
#include "session/log.h"
#include "session/node_status.h"
#include "session/work_folder.h"
#include "store/user_record.h"
#include "store/user_settings.h"
#include "terminal/help_viewer.h"
#include "terminal/serial/serial.h"
#include "terminal/terminal.h"

CommandLineRecord CommandLine;

namespace {

[[maybe_unused]] const bool CommandLineReset = AddRecordReset([] { CommandLine = CommandLineRecord{}; });

constexpr char OptionLetters[] = "5ABCDFGHIKLMNOPQRSTVWXZ";

const std::string& Parameter(size_t n) { return CommandLine.Parameters[n - 1]; }

// Missing PATH or GTPATH: a message on the local screen only, exit code 0.
[[noreturn]] void EnvironmentMissing(const std::string& message) {
  ShowLocal(message + "\r\n");
  DosEndProgram(0);
}

void ReadEnvironment() {
  Session.DosPath = UpperCase(DosGetEnv("PATH"));
  if (Session.DosPath.empty()) EnvironmentMissing("DOS PATH environment variable not set.");
  std::string gtPath = UpperCase(DosGetEnv("GTPATH"));
  while (!gtPath.empty() && gtPath.back() == '\\') gtPath.pop_back();
  if (gtPath.empty()) EnvironmentMissing("GTPATH environment variable not set.");
  Host.GtPath = CutText(gtPath, 67);
  Session.ComSpec = CutText(UpperCase(DosGetEnv("COMSPEC")), 67);
}

void SetSessionDefaults() {
  Host.LogDir = Host.GtPath;
  Config.NetworkIds.clear();
  Config.NetmailRouting.fill(NoConference);
  Session.HandshakeWord = "bo";
  Input.TypeAhead.clear();
  Session.HsLinkAvailable = false;
  Session.Bank = TimeBank{};
  Session.DoorOptions.clear();
}

void ReadCommandLine() {
  size_t count = CommandLine.Parameters.size();
  if (count != 2 && count != 5) FatalError("consult documentation for command line parameters");
  for (char letter : UpperCase(Parameter(1))) {
    bool known = std::string(OptionLetters).find(letter) != std::string::npos;
    if (known && !HasDoorOption(letter)) Session.DoorOptions += letter;
  }
  if (HasDoorOption('S')) Session.HandshakeWord = "sl";
  Session.WorkDrive = UpperCase(Parameter(2).substr(0, 2));
}

// Parameter 5, the packet folder of a D or U run, upper-cased. A host path
// inside a mapped drive is taken in its DOS form, as PATH and GTPATH are.
std::string PacketFolderParameter() {
  std::string folder = Parameter(5);
  if (!folder.empty() && folder[0] == '/') {
    std::string dosForm = HostToDosPath(folder);
    if (!dosForm.empty()) folder = dosForm;
  }
  return CutText(UpperCase(folder), 67);
}

void TakeLocalCaller() {
  const std::string& command = Parameter(3);
  Session.RunCommand = command.size() >= 3 ? UpperCase(command.substr(2, 1))[0] : ' ';
  std::string name = (command.size() > 4 ? command.substr(4) : "") + " " + Parameter(4);
  name = CutText(name, 30);
  if (!name.empty() && name[0] == '*') {
    Session.IsSysop = Session.DotLinesAllowed = true;
    name.erase(0, 1);
  }
  Session.UserName = name;
  Session.PrepackMode = Session.RunCommand != 'L';
  if (Session.RunCommand == 'D') Host.LocalDownloadDir = PacketFolderParameter();
  if (Session.RunCommand == 'U') Host.LocalUploadDir = PacketFolderParameter();
  Session.UserFlags = "ZZ";
  Session.LocalMode = true;
  Session.PortSpeed = 57600;
  Session.ConnectSpeed = 14400;
  Session.PortSpeedText = Session.ConnectSpeedText = "0";
  Session.AnsiCaller = true;
  Session.TimeAllowed = 60;
  DosDateTime now = DosNow();
  Session.StartMinute = static_cast<int16_t>(now.Hour * 60 + now.Minute);
}

void TakeCaller() {
  Session.IsSysop = Session.PrepackMode = Session.DotLinesAllowed = Session.NetmailAlwaysCharged = false;
  if (CommandLine.Parameters.size() == 5) TakeLocalCaller();
  else ReadDropFile();
}

void OpenLine() {
  ShowStatusSpeed();
  if (Session.LocalMode) return;
  if (!OpenPort(Session.ComPort, Session.PortSpeed, 8, 1, 'N')) {
    FatalError("cannot open com" + IntToText(Session.ComPort) + " at " + IntToText(Session.PortSpeed) +
               " (error " + IntToText(PortError) + ")");
  }
  Session.LineOpen = true;
  SetCtsFlow(Session.ComPort, true);
}

void ShowBanner() {
  Print(Ansi.Reset + Ansi.ClearScreen);
  Print(Ansi.Bold + Ansi.Red + RepeatChar(39, '\xC4') + "\r\n");
  Print(Ansi.Bold + Ansi.Cyan + "  NORDA 1.0" + Ansi.Yellow + "  QWK offline mail door\r\n");
  Print(Ansi.Bold + Ansi.Red + RepeatChar(39, '\xC4') + Ansi.Reset + "\r\n\r\n");
  Print(Ansi.Bold + Ansi.Yellow + "Standby, " + Ansi.Cyan + Session.UserName + Ansi.Yellow +
        ".  Initializing the door ...");
}

void ShowCallerInStatus() {
  std::string caller = CutText(Session.UserName + "~" + Session.UserInfo, 39);
  ShowStatusCaller(caller);
  ShowStatusLevel(Session.UserLevel);
  LogLine(caller + " [NORDA 1.0]");
}

void MakeWorkDirectory() {
  ClearConferenceTable();
  Session.WorkDirectory = Session.WorkDrive + "\\NORDA" + IntToText(Session.Node) + ".WRK";
  // The folder read back decides, so the steps on the way need no check of
  // their own: a folder that could not be made or entered is not current.
  bool madeNow = false;
  if (DosChangeDir(Session.WorkDirectory) != DosOk) {
    madeNow = DosMakeDir(Session.WorkDirectory) == DosOk;
    (void)DosChangeDir(Session.WorkDirectory);
  }
  std::string current;
  (void)DosGetDir(0, current);
  if (UpperCase(current) != UpperCase(Session.WorkDirectory)) {
    FatalError("cannot create work directory [" + Session.WorkDirectory + "]");
  }
  Session.InWorkDirectory = true;
  // Nothing a dead run left here (a reply's message file, an unpacker's
  // files) may be taken for this caller's; a folder made just now holds none.
  if (madeNow) return;
  if (uint32_t left = EmptyWorkDirectory(); left > 0) {
    LogLine("emptied work folder [" + Session.WorkDirectory + "]: " + IntToText(left) +
            " files left by an earlier run");
  }
}

void FindCaller() {
  FindUser();
  SetNodeCallerBytes(User.NodeBytes);
}

// A line of NORDA.CNF that gave the caller a board of their own.
void ShowSpecialPersons() {
  for (int n : Config.SpecialPersonConferences) {
    const ConferenceEntry& entry = Conferences[n];
    Print("\r\n\r\n" + Ansi.Bold + Ansi.Yellow + "Special person: " + Ansi.Cyan + "(" + IntToText(n) +
          ") " + entry.NetworkId + "/" + entry.BoardFolder + Ansi.Yellow + " ...");
  }
}

// Each configured board's user files, made where missing; its numbering and
// the caller's place in it are read when a command first needs them. The
// spinner turns once per board, as this may take a while on a large system.
void PrepareConferences() {
  for (int n = 0; n < ConferenceCount; ++n) {
    if (Conferences[n].ConferenceName.empty()) continue;
    PrepareBoard(n);
    ShowSpinner();
  }
}

void AcknowledgeNetStatus() {
  if (!Config.NetStatus) return;
  Print("\r\n" + Ansi.Bold + Ansi.Red + "Net status authorities acknowledged: " + Config.NetStatusIds +
        (HasDoorOption('I') ? "  (Private included)" : "") + "\r\n");
}

void GreetCaller() {
  Print(Ansi.Bold + Ansi.Yellow + "  Time left: " + Ansi.Cyan + IntToText(Session.TimeLeft) + " min\r\n");
  if (Session.IsSysop) Print("\r\n" + Ansi.Bold + Ansi.Red + "Sysop authorities acknowledged.\r\n");
}

}  // namespace

void StartDoor() {
  InstallDoorFatalHandler();
  // Record files open shared from here on: the BBS and the other nodes use
  // the same host files while this caller is on.
  DosFileMode = DosModeReadWriteDenyNone;
  Session.LeaveFlag = Session.LineOpen = Session.CarrierWatchOff = false;
  // The sysop's screen first, so that every later message can be seen.
  ForceStatusRefresh();
  InitLocalScreen();
  // The folder to come back to when the door leaves. With no drive mapped
  // it stays empty, and the door then has no folder to go back to.
  (void)DosGetDir(0, Session.StartDir);
  // Where the host lives, what the BBS told the door, and who called.
  ReadEnvironment();
  SetSessionDefaults();
  ReadGtConfig();
  ReadCommandLine();
  TakeCaller();
  // The caller's time counts from here; then the line, once its speeds are known.
  WatchLine();
  OpenLine();
  ApplyFolderDefaults();
  // The other nodes see at once that this one runs the door.
  MarkNodeRunningDoor();
  // The caller's terminal decides the colours of every text built from now on.
  if (!Session.AnsiCaller) EmptyAnsiColours();
  BuildSharedPrompts();
  // The caller's host record, then the door's own settings for them.
  FindCaller();
  ShowBanner();
  LoadSettings();
  ShowCallerInStatus();
  // A work folder of this node's own, emptied of an earlier call's files.
  MakeWorkDirectory();
  // The conferences this caller may use, each board's user files ready.
  LoadDoorConfig();
  ShowSpecialPersons();
  PrepareConferences();
  ActivateTimeBank();
  GreetCaller();
  BuildNetmailRouting();
  AcknowledgeNetStatus();
  CapConferenceLimit(Config.ConferenceLimit);
  // A first call starts with the help for new users.
  if (Session.IsNewUser) {
    Print(Ansi.Reset);
    ShowHelp("$newuser");
  }
}

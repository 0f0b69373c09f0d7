// Leaving the door: node record restored, settings marked offline, work
// folder emptied and removed, host log-off line, farewell, line closed or
// hung up, and the exit code.
#include "door/leave.h"

#include "common/text.h"
#include "platform/dos/dos.h"
#include "qwk/copy_text_file.h"
#include "session/door_config.h"
#include "session/door_session.h"
#include "session/fatal.h"
#include "session/host_files.h"
#include "session/leave_step.h"
#include "session/log.h"
#include "session/work_folder.h"
#include "store/user_settings.h"
#include "terminal/serial/serial.h"
#include "terminal/local_keys.h"
#include "terminal/terminal.h"

namespace {

struct LeaveState {
  bool Leaving = false;
};
LeaveState Leave;

[[maybe_unused]] const bool LeaveStateReset = AddRecordReset([] { Leave = LeaveState{}; });

// Runs one step of leaving; a fatal error inside it abandons only that step.
template <typename Step>
void RunLeaveStep(Step step) {
  try {
    step();
  } catch (const LeaveStepAborted&) {
  }
}

// True when the caller typed something or a key waits at the keyboard.
bool InterruptedByKey() {
  return (Session.LineOpen && RxCount(Session.ComPort) != 0) || LocalKeyWaiting();
}

void ShowGoodbyeScreen() {
  std::string found;
  if (Session.AnsiCaller) found = FindDisplayFile("GTBYE.CBS");
  if (found.empty()) found = FindDisplayFile("GTBYE.BBS");
  if (found.empty()) {
    Print(Ansi.Bold + Ansi.Red + "GTBYE.BBS not found\r\n");
    return;
  }
  CopyTextFile(found, "GOODBYE");
  DosFile screen;
  NoteFileName(DosFullPath("GOODBYE"));
  if (DosOpenText(screen, "GOODBYE") != DosOk) return;
  std::string line;
  while (!DosTextEof(screen) && DosReadLine(screen, line) == DosOk) {
    Print(line + "\r\n");
    if (InterruptedByKey()) {
      if (Session.LineOpen) FlushTx(Session.ComPort);
      Print(Ansi.Bold + Ansi.Red + "^K\r\n");
      break;
    }
  }
  DosClose(screen);
}

void MarkSettingsOffline() {
  if (Session.SettingsRecordNo == 0) return;
  Settings.Online = 0;
  SaveSettingsIgnoringErrors();
}

void RemoveWorkDirectory() {
  DeleteMatching(Config.BbsId + ".QW?");
  CleanWorkDirectory();
  DosChangeDir("..");
  DosRemoveDir(Session.WorkDirectory);
  DosChangeDir(Session.StartDir);
}

void WriteLogoffLine() {
  DosFile log;
  std::string name = Host.LogDir + "\\GT.LOG";
  NoteFileName(name);
  if (DosAppendText(log, name) != DosOk) {
    DosCreateText(log, name);
    CheckIo();
  }
  DosWriteLine(log, HostLogStamp() + "   ; LOGOFF VIA NORDA");
  DosClose(log);
}

}  // namespace

bool LeavingDoor() { return Leave.Leaving; }

void ResetLeaveState() { Leave.Leaving = false; }

void LeaveDoor(const std::string& answer) {
  if (Leave.Leaving) throw LeaveStepAborted{};
  Leave.Leaving = true;
  bool goodbye = !answer.empty() && answer[0] == 'G';
  bool optionH = HasDoorOption('H');
  RunLeaveStep(RestoreNodeRecord);                                   // 1
  RunLeaveStep([&] {                                                 // 2
    if (goodbye && !optionH) ShowGoodbyeScreen();
    else Print("\r\n");
  });
  RunLeaveStep([] { Print(Ansi.Reset + "Hang loose while I clean up my mess ..."); });  // 3
  RunLeaveStep(MarkSettingsOffline);                                 // 4
  if (Session.InWorkDirectory) RunLeaveStep(RemoveWorkDirectory);    // 5-7
  if (goodbye && !HasDoorOption('P')) RunLeaveStep(WriteLogoffLine); // 8
  bool hangUp = false;                                               // 9
  RunLeaveStep([&] {
    if (Session.LocalMode || !goodbye) {
      Print("  Returning to board ...\r\n");
      LogLine("Q)uit");
    } else {
      Print("  Thanks for calling ...");
      hangUp = !optionH;
      LogLine(optionH ? "G)oodbye [Errorlevel 1]" : "G)oodbye");
    }
  });
  if (!Session.LocalMode) RunLeaveStep([&] { ClosePort(Session.ComPort, hangUp); });  // 10
  Session.LineOpen = false;
  CloseActivityLog();                                                // 11
  DosEndProgram(optionH ? 1 : 0);                                    // 12
}

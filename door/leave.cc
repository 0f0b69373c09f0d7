// Leaving the door: node record restored, settings marked offline, work
// folder emptied and removed, host log-off line, farewell, line closed or
// hung up, and the exit code.
#include "door/leave.h"

#include "common/text.h"
#include "platform/dos/dos.h"
#include "platform/keyboard/keyboard.h"
#include "qwk/copy_text_file.h"
#include "rep/process_reply.h"
#include "session/append_text.h"
#include "session/close_file.h"
#include "session/door_config.h"
#include "session/door_session.h"
#include "session/fatal.h"
#include "session/host_files.h"
#include "session/leave_step.h"
#include "session/log.h"
#include "session/node_status.h"
#include "session/work_folder.h"
#include "store/user_settings.h"
#include "terminal/serial/serial.h"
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
  return (Session.LineOpen && RxCount(Session.ComPort) != 0) || KeyPressed();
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
  CloseAfterUse(screen);
}

void RemoveWorkDirectory() {
  DeleteMatching(Config.BbsId + ".QW?");
  CleanWorkDirectory();
  // The door is on its way out: a folder it cannot leave or remove stays,
  // and the next run on the node empties it.
  (void)DosChangeDir("..");
  (void)DosRemoveDir(Session.WorkDirectory);
  (void)DosChangeDir(Session.StartDir);
}

void WriteLogoffLine() {
  DosFile log;
  std::string name = Host.LogDir + "\\GT.LOG";
  NoteFileName(name);
  CheckIo(AppendOrCreateText(log, name));
  CheckIo(DosWriteLine(log, HostLogStamp() + "   ; LOGOFF VIA NORDA"));
  CloseAfterUse(log);
}

}  // namespace

bool LeavingDoor() { return Leave.Leaving; }

void ResetLeaveState() { Leave.Leaving = false; }

void LeaveDoor(const std::string& answer) {
  if (Leave.Leaving) throw LeaveStepAborted{};
  Leave.Leaving = true;
  bool goodbye = !answer.empty() && answer[0] == 'G';
  bool optionH = HasDoorOption('H');
  // Each step runs alone: trouble in one must not keep the host's files
  // from being put back by the next.
  // The other nodes first see this one as the BBS left it.
  RunLeaveStep(RestoreNodeRecord);
  // Goodbye shows the system's farewell screen, unless the BBS takes the
  // caller back (option H).
  RunLeaveStep([&] {
    if (goodbye && !optionH) ShowGoodbyeScreen();
    else Print("\r\n");
  });
  RunLeaveStep([] { Print(Ansi.Reset + "Hang loose while I clean up my mess ..."); });
  // Replies posted before a fatal error are counted and paid for all the same.
  RunLeaveStep(BookInterruptedReading);
  // The caller is no longer on in the door's own settings file.
  RunLeaveStep(MarkSettingsOffline);
  // Nothing of the call is left in the work folder, and the BBS gets its
  // folder back.
  if (Session.InWorkDirectory) RunLeaveStep(RemoveWorkDirectory);
  // The host's log notes where the caller went (with option P the door's
  // own lines are already in it).
  if (goodbye && !HasDoorOption('P')) RunLeaveStep(WriteLogoffLine);
  // The last words; a goodbye on a remote line hangs up unless the BBS
  // takes the caller back.
  bool hangUp = false;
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
  if (!Session.LocalMode) RunLeaveStep([&] { ClosePort(Session.ComPort, hangUp); });
  Session.LineOpen = false;
  CloseActivityLog();
  // Errorlevel 1 with option H, for the BBS's batch file to act on.
  DosEndProgram(optionH ? 1 : 0);
}

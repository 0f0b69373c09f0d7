// The one fatal path: every unexpected trouble ends the door here.
#include "session/fatal.h"

#include "common/text.h"
#include "platform/dos/dos.h"
#include "session/door_session.h"
#include "session/leave.h"
#include "session/leave_step.h"
#include "session/log.h"
#include "terminal/terminal.h"

namespace {

struct FatalState {
  bool Active = false;  // a fatal error is being shown
};
FatalState Fatal;

void ShowFatalText(const std::string& message) {
  if (!HasDoorOption('Q')) Print("\a\a\a");
  // Sent to every caller, with or without ANSI.
  Print("\x1b[1;37;41m\r\n");
  Print(Ansi.ClearLine + "\r\n");
  Print(Ansi.ClearLine + "  " + message + "\r\n");
  Print(Ansi.ClearLine + Ansi.Reset + "\r\n");
}

}  // namespace

void FatalError(const std::string& text) {
  std::string message = CutText("fatal error: " + text, 255);
  // Trouble while an earlier fatal error is shown or logged: this one is
  // shown too, but the log is not tried again.
  bool nested = Fatal.Active;
  Fatal.Active = true;
  ShowFatalText(message);
  if (!nested) LogLine(message);
  Fatal.Active = false;
  // Already on the way out: the step of leaving that failed is abandoned
  // and leaving goes on with the next one.
  if (LeavingDoor()) throw LeaveStepAborted{};
  LeaveDoor("Q");
}

void CheckIo() {
  int code = DosIoResult();
  if (code == DosOk) return;
  FatalError("i/o [" + IntToText(code) + "] file [" + Session.LastFileName + "]");
}

void NoteFileName(const std::string& fullName) { Session.LastFileName = CutText(fullName, 79); }

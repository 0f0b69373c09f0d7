// The one fatal path: every unexpected trouble ends the door here.
#include "session/fatal.h"

#include "common/text.h"
#include "platform/dos/dos.h"
#include "session/door_session.h"
#include "session/log.h"

namespace {

struct FatalState {
  bool Active = false;  // a fatal error is being shown
  FatalHandler Handler;
};
FatalState Fatal;

// The handler stays installed: it belongs to the program, not to a session.
[[maybe_unused]] const bool FatalStateReset = AddRecordReset([] { Fatal.Active = false; });

}  // namespace

void FatalError(const std::string& text) {
  std::string message = CutText("fatal error: " + text, 255);
  // Trouble while an earlier fatal error is shown or logged: this one is
  // shown too, but the log is not tried again.
  bool nested = Fatal.Active;
  Fatal.Active = true;
  if (Fatal.Handler.ShowText != nullptr) Fatal.Handler.ShowText(message);
  if (!nested) LogLine(message);
  Fatal.Active = false;
  if (Fatal.Handler.EndDoor != nullptr) Fatal.Handler.EndDoor();
  DosEndProgram(1);
}

void CheckIo(int code) {
  if (code == DosOk) return;
  FatalIoError(code);
}

void FatalIoError(int code) { FatalError("i/o [" + IntToText(code) + "] file [" + Session.LastFileName + "]"); }

void NoteFileName(const std::string& fullName) { Session.LastFileName = CutText(fullName, 79); }

void InstallFatalHandler(const FatalHandler& handler) { Fatal.Handler = handler; }

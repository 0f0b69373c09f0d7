// The door's end of the fatal path: showing the text and leaving.
#include "door/fatal_end.h"

#include "door/leave.h"
#include "session/door_session.h"
#include "session/fatal.h"
#include "session/leave_step.h"
#include "terminal/terminal.h"

namespace {

void ShowFatalText(const std::string& message) {
  if (!HasDoorOption('Q')) Print("\a\a\a");
  // Sent to every caller, with or without ANSI.
  Print("\x1b[1;37;41m\r\n");
  Print(Ansi.ClearLine + "\r\n");
  Print(Ansi.ClearLine + "  " + message + "\r\n");
  Print(Ansi.ClearLine + Ansi.Reset + "\r\n");
}

// Already on the way out: the step of leaving that failed is abandoned and
// leaving goes on with the next one.
void LeaveAfterFatalError() {
  if (LeavingDoor()) throw LeaveStepAborted{};
  LeaveDoor("Q");
}

// A reset of the records puts the door back as start-up leaves it.
[[maybe_unused]] const bool FatalHandlerReset = AddRecordReset(InstallDoorFatalHandler);

}  // namespace

void InstallDoorFatalHandler() { InstallFatalHandler({ShowFatalText, LeaveAfterFatalError}); }

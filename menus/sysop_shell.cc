// The sysop's DOS shell, served from GetKey through the hook it installs.
#include "menus/sysop_shell.h"

#include "external/run_external.h"
#include "session/door_session.h"
#include "terminal/serial/serial.h"
#include "terminal/terminal.h"

void SysopShell() {
  Print("\r\n\r\n" + Ansi.Bold + Ansi.Red + "Please wait while the sysop executes the dos shell.\r\n\r\n");
  RunExternal(Session.ComSpec, "");
  // The port was the shell's: what the caller typed meanwhile reached no
  // prompt and must not act on the next one.
  if (Session.LineOpen) FlushRx(Session.ComPort);
  Print("\r\n\r\n" + Ansi.Bold + Ansi.Red + "The sysop has returned, door online.\r\n\r\n");
}

void InstallSysopShell() { SysopKeys.Shell = SysopShell; }

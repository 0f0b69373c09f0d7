// The sysop's DOS shell on Alt-1: the command interpreter runs on the local
// screen while the caller waits with the line kept up.
#pragma once

// Tells the caller, runs COMSPEC with an empty command tail, and tells the
// caller the door is back. Fatal when the interpreter cannot be started.
void SysopShell();

// Makes GetKey run SysopShell on Alt-1; called before the first prompt.
void InstallSysopShell();

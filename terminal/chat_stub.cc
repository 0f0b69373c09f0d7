// Placeholders for the sysop's chat and DOS shell until they are built:
// Ctrl-P ends the line being typed, Alt-1 gives a blank.
#include "terminal/terminal.h"

void ChatMode() {}
void RunSysopShell() {}

// The door's end of the fatal path (FatalHandler of session/fatal.h).
#pragma once

// Installs the handler: the fatal text goes to both sides in white on red,
// then the door leaves as by Quit; a fatal error while the door is already
// leaving abandons only the step of leaving it struck.
void InstallDoorFatalHandler();

// A session-floor file that calls the terminal floor above it: the floor
// check of a library holding it must fail to link (Floors.ClimbingCallFailsToLink).
#include "terminal/terminal.h"

void ClimbingProbe() { Print("from below"); }

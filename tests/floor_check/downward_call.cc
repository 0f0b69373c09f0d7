// A session-floor file that calls only downward: its floor check links, so
// the failure of the climbing probe comes from the climb alone.
#include "platform/dos/dos.h"
#include "session/door_session.h"

bool DownwardProbe() { return HasDoorOption('X') && DosCurrentDrive() != 0; }

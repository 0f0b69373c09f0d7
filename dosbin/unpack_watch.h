// An unpacking tool watched while it writes into its staging folder, and
// stopped the moment the folder passes the unpack bound.
#pragma once

#include <string>

#include "dosbin/child_process.h"
#include "platform/dos/dos.h"

// How a watched unpacking run ended.
struct WatchedUnpack {
  int ExitCode = -1;       // the tool's, or -1 when it was stopped
  bool PastBound = false;  // stopped (or ended by the file size limit) at the bound
};

// Runs the tool (whose folder is staging) under the time limit. No file of
// it may grow more than a byte past the bound's bytes; the folder's members and bytes are
// counted whenever the tool writes, and past either bound its whole group
// is killed at once.
WatchedUnpack RunWatchedUnpack(ChildLaunch launch, const DosUnpackBound& bound, double limitSeconds);

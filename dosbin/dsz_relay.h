// Carrying bytes between the line and the transfer tool (which talks over
// one end of a socket pair), watching the traffic so that no wait is without
// bound: the tool is stopped when the line is gone, when nothing moves, when
// the caller never begins, or when a watched send was acknowledged to its end.
#pragma once

#include <sys/types.h>

#include "dosbin/xmodem_watch.h"

struct RelayLimits {
  double StartSeconds = 60;    // the caller must answer within this
  double IdleSeconds = 90;     // no byte either way for this long: stalled
  double HangupGrace = 5;      // the tool's time to end after the line is gone
  double CompleteGrace = 3;    // the tool's time to end after the end was acknowledged
  double EndSilence = 4;       // a watched end that the receiver leaves unanswered this
                               // long counts as done (its last ACK was lost)
  double DrainSeconds = 10;    // for bytes the tool left for the line after it ended
};

struct RelayOutcome {
  bool ToolEnded = false;   // the tool ended by itself
  int ToolCode = -1;        // its exit code then
  bool Complete = false;    // the watched send was acknowledged to its end
  bool LineGone = false;    // the line hung up
  bool Stalled = false;     // stopped for silence or for a caller who never began
};

// Runs until the tool has ended and its last bytes are on the line, or until
// a limit stops it (its process group is then killed). watch may be null.
RelayOutcome RelayTransfer(int lineFd, int toolFd, pid_t tool, XmodemWatch* watch,
                           const RelayLimits& limits);

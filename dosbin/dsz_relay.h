// Carrying bytes between the line and the transfer tool (which talks over
// one end of a socket pair), watching the traffic so that no wait is without
// bound: the tool is stopped when the line is gone, when nothing moves, when
// the caller never begins, or when a watched send was acknowledged to its end.
#pragma once

#include <string>
#include <sys/types.h>

#include "dosbin/xmodem_watch.h"

struct RelayLimits {
  double StartSeconds = 60;    // the caller must answer within this
  double IdleSeconds = 90;     // no byte either way for this long: stalled
  double HangupGrace = 5;      // the tool's time to end after the line is gone
  double CompleteGrace = 2;    // the tool's time to end after the end was acknowledged
  double EndSilence = 2;       // a watched EOT that the receiver leaves unanswered this
                               // long is sent again; unanswered as long once more, the
                               // receiver has gone and its last ACK was lost: done.
                               // More than the second a receiver waits after an EOT
                               // before it answers.
  double BatchEndSilence = 1;  // the same for the empty block 0 that ends a batch,
                               // which a receiver answers at once
  double Turnaround = 0.02;    // a watched sender's bytes go to the line no sooner
                               // than this after the receiver's last byte
  double DrainSeconds = 10;    // for bytes the tool left for the line after it ended
};

struct RelayOutcome {
  bool ToolEnded = false;   // the tool ended by itself
  int ToolCode = -1;        // its exit code then
  bool Complete = false;    // the watched send was acknowledged to its end
  bool LineGone = false;    // the line hung up
  bool Stalled = false;     // stopped for silence or for a caller who never began
};

// What tells the relay that the transfer is done before the tool ends.
struct RelayWatch {
  XmodemWatch* Xmodem = nullptr;  // an XMODEM or YMODEM send, or null
  std::string ToolEndMark;        // bytes the tool writes once all files are safe
                                  // (rz's ZFIN header); "" for none
};

// ZMODEM's ZFIN as a hex header (ZPAD ZPAD ZDLE 'B' "08"): a receiver sends
// it after the last file is written and closed, and then waits, for seconds,
// for an "OO" that a sender leaving over a pty can lose.
constexpr const char* ZmodemFinishHeader = "**\x18" "B08";

// Runs until the tool has ended and its last bytes are on the line, or until
// a limit stops it (its process group is then killed).
RelayOutcome RelayTransfer(int lineFd, int toolFd, pid_t tool, const RelayWatch& watch,
                           const RelayLimits& limits);

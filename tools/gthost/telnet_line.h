// The telnet side of a TCP call: gthost stands between the caller's telnet
// program and the door's line, so that the door sees clean bytes. It offers
// binary mode both ways, suppress-go-ahead and its own echo, refuses every
// other option, doubles FFh toward the caller and undoes the doubling from
// the caller; while the caller does not send binary, its CR NUL and CR LF
// reach the door as CR, and while this side does not send binary, a CR of
// the door's that no LF follows goes out as CR NUL. The door's output waits
// (3 seconds at most) until the caller has answered the offer of binary, so
// that no byte in plain form reaches a caller who already reads binary. The
// telnet protocol's state machine is libtelnet's.
#pragma once

#include <sys/types.h>

namespace gthost {

// Relays between the caller's connection `conn` and `doorLine`, this side of
// the door's line, until the door ends; a caller who leaves hangs up the
// line (doorLine is closed), and a door that hangs up closes the connection.
// Returns the door's wait status.
int RelayTelnet(int conn, int doorLine, pid_t door);

}  // namespace gthost

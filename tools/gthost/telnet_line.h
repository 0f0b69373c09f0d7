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

#include <cstddef>
#include <string>

struct telnet_t;

namespace gthost {

// The telnet state of one call apart from its sockets: RelayTelnet feeds it
// what each side sent and writes out what each side is to get.
struct TelnetLine {
  telnet_t* telnet = nullptr;
  bool callerSendsBinary = false;  // the caller said WILL BINARY
  bool weSendBinary = false;       // the caller said DO BINARY
  bool binaryAnswered = false;     // ... or DONT: the door's output may flow
  bool afterCallerCr = false;      // the caller's last data byte was a CR
  std::string toDoor;              // the caller's data as the door gets it
  std::string toCaller;            // telnet toward the caller
};

// Starts the telnet of a call: this side's offers wait in toCaller.
void StartTelnet(TelnetLine& line);
void EndTelnet(TelnetLine& line);
// The caller's bytes: its data to toDoor, this side's answers to toCaller.
void TelnetFromCaller(TelnetLine& line, const char* data, std::size_t n);
// The door's bytes, in telnet for the caller, to toCaller.
void TelnetFromDoor(TelnetLine& line, const char* data, std::size_t n);

// Relays between the caller's connection `conn` and `doorLine`, this side of
// the door's line, until the door ends; a caller who leaves hangs up the
// line (doorLine is closed), and a door that hangs up closes the connection.
// Returns the door's wait status.
int RelayTelnet(int conn, int doorLine, pid_t door);

}  // namespace gthost

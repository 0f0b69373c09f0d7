// The line of a COM port, as the door's serial layer maps it:
// NORDA_COM<n> holds a tty device path (a serial port or a pty slave), or
// "fd:N" for a descriptor the host left open (a socket or a pty).
#pragma once

#include <string>

struct DszLine {
  int Fd = -1;                // the line's descriptor, non-blocking while in use
  bool Inherited = false;     // "fd:N": left open at the end, flags put back
  int SavedStatusFlags = 0;   // fcntl F_GETFL as found
  int SavedDescriptorFlags = 0;  // fcntl F_GETFD as found
  bool IsTerminal = false;
};

// Opens the line of the port, in raw mode at the given speed (0 keeps the
// speed) when it is a terminal. False with a reason when it cannot be had.
bool OpenLine(int port, long speed, const std::string& handshake, DszLine& line,
              std::string& error);

// Closes the line, or gives an inherited descriptor back as it was; the
// bytes written to it are left to the line to deliver.
void CloseLine(DszLine& line);

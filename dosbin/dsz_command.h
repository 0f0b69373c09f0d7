// The protocol driver's command line, as the door builds it:
//   port 2 sp 38400 es 0 14400 ha bo sz -m @C:NORDA.LST
//   port 1 sp 57600 es 0 14400 ha sl rc XXD.REP
// The settings come in that order; then one transfer word (sx, sb, sz send;
// rx, rc, rb, rz receive), at most the one option that word takes (sx -k,
// sb -g, sz -m, rb -g, rz -m), and the files: one name, or for sb and sz
// one or more names and "@" lists.
#pragma once

#include <string>
#include <vector>

enum class DszDirection { Send, Receive };

struct DszCommand {
  int Port = 0;                    // COM port, 1 to 4
  long Speed = 0;                  // "sp": the port's speed in bits per second
  long ConnectSpeed = 0;           // "es 0 N": the connection's speed, for estimates
  std::string Handshake = "bo";    // "ha": "bo" (RTS/CTS both ways) or "sl"
  DszDirection Direction = DszDirection::Send;
  char Protocol = 0;               // 'x' XMODEM, 'c' XMODEM-CRC, 'b' YMODEM batch, 'z' ZMODEM
  bool OneK = false;               // "-k": 1024-byte XMODEM blocks
  bool Streaming = false;          // "-g": YMODEM-G
  bool ZmodemOption = false;       // "-m": a ZMODEM option the real driver takes
  std::vector<std::string> Files;  // DOS names and "@" list files, as given
};

// Reads the arguments (the tail split at blanks). Words are case-insensitive.
// Returns false with a reason for anything the door never hands over.
bool ParseDszCommand(const std::vector<std::string>& args, DszCommand& command,
                     std::string& error);

// `gthost call`: one call of the door on one node. The caller's line is a
// pseudo-terminal joined to this terminal, or a TCP connection accepted on
// 127.0.0.1 (or the address given), spoken to in telnet by gthost or passed
// to the door as it is; the door finds it through NORDA_COM<n> (a tty path,
// or fd:N).
#pragma once

#include <string>
#include <vector>

#include "tools/gthost/drop_file.h"

namespace gthost {

struct CallOptions {
  unsigned node = 0;         // 0: the node of C:\GT\GT.CNF; any other gets its own C:\GT\NODE<n>
  int tcpPort = -1;          // -1: a pty joined to this terminal; 0: any free port
  std::string listenAddress = "127.0.0.1";
  bool rawTcp = false;       // the connection itself is the door's line: no telnet
  std::string door;          // empty: norda beside this program
  std::vector<std::string> doorArgs;  // empty: "-" "C:"
  bool writeDropFile = true;
  DropFileOptions drop = RemoteCaller();
  bool hangupAtEof = false;  // pty: end of this side's input hangs the line up
  std::string consoleOut;    // pty: file for the door's local screen output (default: none)
};

// The GT folder of a node: C:\GT for the configured node, else C:\GT\NODE<n>,
// refreshed from C:\GT with its own GT.CNF line LN.
std::string PrepareNodeFolder(const std::string& root, unsigned node);

// Runs the call and returns the door's exit code (128 + signal when killed).
int RunCall(const std::string& root, const CallOptions& options);

}  // namespace gthost

// DSZ.COM: the protocol driver, "port N sp S es 0 C ha bo|sl" then one of
// sx [-k] FILE, sb [-g] @LIST, sz [-m] @LIST, rx|rc NAME, rb [-g] NAME,
// rz [-m] NAME; the work is done by lrzsz on the port's line.
#include <string>
#include <vector>

#include "dosbin/dsz_command.h"
#include "dosbin/dsz_transfer.h"
#include "dosbin/standin_log.h"

int main(int argc, char** argv) {
  LogCommandLine("DSZ.COM", argc, argv);
  std::vector<std::string> args(argv + 1, argv + argc);
  DszCommand command;
  std::string error;
  if (!ParseDszCommand(args, command, error)) {
    Say("DSZ: " + error);
    return DszBadCommandLine;
  }
  return RunDszTransfer(command);
}

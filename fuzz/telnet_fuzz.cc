// The telnet side of the host stand-in's TCP calls: the caller's stream (the
// input's first part) and the door's bytes (its second) fed in turn, in
// pieces of changing length, so that commands, subnegotiations and CR pairs
// break across reads and the caller's answers change the modes in between.
#include <algorithm>
#include <string>

#include "fuzz/fuzz_target.h"
#include "tools/gthost/telnet_line.h"

namespace {

constexpr size_t PieceLengths[] = {1, 7, 64, 3, 256, 2};

void Relay() {
  const std::string& caller = FuzzPart(0);
  const std::string& door = FuzzPart(1);
  gthost::TelnetLine line;
  gthost::StartTelnet(line);
  size_t fromCaller = 0, fromDoor = 0;
  for (size_t turn = 0; fromCaller < caller.size() || fromDoor < door.size(); ++turn) {
    size_t length = PieceLengths[turn % std::size(PieceLengths)];
    size_t n = std::min(length, caller.size() - fromCaller);
    gthost::TelnetFromCaller(line, caller.data() + fromCaller, n);
    fromCaller += n;
    n = std::min(length, door.size() - fromDoor);
    gthost::TelnetFromDoor(line, door.data() + fromDoor, n);
    fromDoor += n;
    // The relay writes both out after every read.
    line.toDoor.clear();
    line.toCaller.clear();
  }
  gthost::EndTelnet(line);
}

}  // namespace

const FuzzTarget Target = {
    .Files = {"", ""},
    .Read = Relay,
};

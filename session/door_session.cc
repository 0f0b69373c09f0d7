// The single instances of the session-wide records, and their reset.
#include "session/door_session.h"

#include <vector>

DoorSession Session;
HostPaths Host;
ClockState Clock;

namespace {

// Filled while the program starts, before any reset can run; a local
// static, so it exists before the first registration whatever the order.
std::vector<void (*)()>& RecordResets() {
  static std::vector<void (*)()> resets;
  return resets;
}

}  // namespace

bool HasDoorOption(char letter) { return Session.DoorOptions.find(letter) != std::string::npos; }

bool AddRecordReset(void (*reset)()) {
  RecordResets().push_back(reset);
  return true;
}

void ResetSessionRecords() {
  Session = DoorSession{};
  Host = HostPaths{};
  Clock = ClockState{};
  for (void (*reset)() : RecordResets()) reset();
}

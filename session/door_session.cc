// The single instances of the session-wide records.
#include "session/door_session.h"

DoorSession Session;
HostPaths Host;

bool HasDoorOption(char letter) { return Session.DoorOptions.find(letter) != std::string::npos; }

void ResetSessionRecords() {
  Session = DoorSession{};
  Host = HostPaths{};
}

// SaveLastRead: the prepared pointers become the committed ones.
#include "store/last_read.h"

#include "session/door_config.h"
#include "store/user_msg.h"

void SaveLastRead() {
  for (int n = 0; n < ConferenceCount; ++n) {
    ConferenceEntry& entry = Conferences[n];
    if (entry.ConferenceName.empty() || entry.PendingLastRead == entry.LastRead) continue;
    SetLastRead(n, entry.PendingLastRead);
    entry.LastRead = entry.PendingLastRead;
  }
}

// Idle waiting through poll() on the descriptors registered by the keyboard
// and the line stand-ins.
#include "platform/wait/wait.h"

#include <poll.h>

#include <vector>

namespace {

// A table of descriptors that lasts for the whole program is handed to poll() as one array.
// WaitWatch and WaitForget edit it, WaitIdle blocks on it and then runs the hook, and
// WaitLastEvents reads the results left in its entries.
struct WatchTable {
  std::vector<pollfd> Entries;
  void (*AfterPoll)() = nullptr;  // the UART stand-in's service
};

WatchTable& Watches() {
  static WatchTable table;
  return table;
}

}  // namespace

void WaitWatch(int fd, short events) {
  for (pollfd& entry : Watches().Entries) {
    if (entry.fd == fd) {
      entry.events = events;
      return;
    }
  }
  Watches().Entries.push_back(pollfd{fd, events, 0});
}

void WaitForget(int fd) {
  auto& entries = Watches().Entries;
  for (auto it = entries.begin(); it != entries.end(); ++it) {
    if (it->fd == fd) {
      entries.erase(it);
      return;
    }
  }
}

bool WaitIdle(int timeoutMs) {
  auto& entries = Watches().Entries;
  // A poll() that fails writes no results, so events from an earlier wait would otherwise still be
  // reported.
  for (pollfd& entry : entries) entry.revents = 0;
  int ready = poll(entries.data(), entries.size(), timeoutMs);
  // The hook also runs after a time-out or a failed poll().
  if (Watches().AfterPoll != nullptr) Watches().AfterPoll();
  return ready > 0;
}

void WaitSetAfterPoll(void (*hook)()) { Watches().AfterPoll = hook; }

short WaitLastEvents(int fd) {
  for (const pollfd& entry : Watches().Entries) {
    if (entry.fd == fd) return entry.revents;
  }
  return 0;
}

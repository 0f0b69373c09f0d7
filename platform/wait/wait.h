// Idle waiting: the one place where the door blocks while it has nothing to
// do, so that a door waiting at a prompt uses no processor time. The keyboard
// and the emulated UARTs register the host descriptors they read and write.
#pragma once

// Watches a host descriptor for the poll() events given (POLLIN, POLLOUT);
// registering the same descriptor again replaces its events.
void WaitWatch(int fd, short events);
void WaitForget(int fd);

// Blocks until a watched descriptor is ready or the time-out passes.
// Returns true when a descriptor became ready.
bool WaitIdle(int timeoutMs);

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

// The emulated hardware's service after every poll (the UART stand-in takes
// in line data, sends what it collected and raises its interrupts there).
// One hook; setting it again replaces it.
void WaitSetAfterPoll(void (*hook)());

// The events the last poll reported for a watched descriptor (0 when none).
short WaitLastEvents(int fd);

// One run of the protocol driver: lrzsz (sx, sb, sz, rx, rb, rz) joined to
// the line of the port through the relay, files resolved through the DOS
// drive map, received files taken in through a staging folder.
#pragma once

#include "dosbin/dsz_command.h"

// Exit codes of DSZ.COM besides those lrzsz gives (128 for an abort).
constexpr int DszOk = 0;
constexpr int DszFailed = 1;
constexpr int DszBadCommandLine = 2;

// Runs the transfer. 0 only when it succeeded.
int RunDszTransfer(const DszCommand& command);

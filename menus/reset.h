// The R)eset command: moves the last-read pointers of every joined
// conference back or forward, or restores them from an uploaded pointer
// file, and commits them at once.
#pragma once

#include <array>
#include <cstdint>

#include "session/door_config.h"

// The command; the main menu calls it on "R".
void ResetPointers();

// The uploaded pointer file (BBS ID + ".PTR" in the current folder): the
// last-read number of each conference. Fatal when it cannot be read whole.
void ReadPointerFile(std::array<uint16_t, ConferenceCount>& numbers);

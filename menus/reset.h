// The R)eset command: moves the last-read pointers of every joined
// conference back or forward, or restores them from an uploaded pointer
// file, and commits them at once.
#pragma once

// The command; the main menu calls it on "R".
void ResetPointers();

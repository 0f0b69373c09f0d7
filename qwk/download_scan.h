// The message scan of one conference during a packet build, with its row
// in the progress table.
#pragma once

// Scans conference n into the packet (or prints its NOT SCANNED row) and
// moves its PendingLastRead. False when the caller aborted the build; the
// work folder is then cleaned.
bool ScanConference(int n);

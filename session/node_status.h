// The node's record in the host's PID_FILE.BBS (multi-line installations):
// what the other nodes see this one doing.
#pragma once

#include <array>
#include <cstdint>
#include <string>

// In a multi-line installation, writes "NORDA: " + status into the node's
// PID record (with the caller's name and USER.CTL bytes).
void SetNodeStatus(const std::string& status);

// Start-up: reads the node's PID record, keeps a copy, marks it as running
// the door. LeaveDoor: writes the saved copy back, trying again after a
// failure.
void MarkNodeRunningDoor();
void RestoreNodeRecord();

// Start-up, once the caller's USER.CTL record is found: its bytes 156..165,
// which SetNodeStatus copies into the PID record.
void SetNodeCallerBytes(const std::array<uint8_t, 10>& bytes);

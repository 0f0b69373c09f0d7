// Sending the packet: the time estimate and NORDA.LST, the timed start
// prompt, the transfer, its log lines, and everything a good send commits
// (pointers, counters, time bank, the host's tag list); the closing hang-up
// prompt.
#pragma once

#include <cstdint>
#include <string>

// The state of one send.
struct PacketSend {
  uint16_t EstimatedMinutes = 0;  // running total of the estimates
  uint32_t PacketSize = 0;        // bytes
  uint16_t TaggedCount = 0;       // tagged files accepted
  uint32_t TaggedKb = 0;          // sum of their sizes div 1024
  bool HangupAfter = false;       // drop the line after a good send
};
extern PacketSend Send;

// Shows the estimate for the file and, when it fits the time left, adds it
// to NORDA.LST (which SendPacket holds open) and returns true.
bool EstimateTime(const std::string& fileName);

// Sends PacketFileName() with the caller's protocol (or copies it in local
// mode) and commits the download when the transfer succeeds.
void SendPacket();

// After a good send with HangupAfter: counts down and leaves through
// Goodbye, unless the caller cancels with a key other than H.
void HangupCountdown();

// The end of a packet build (the hooks of the Download command): compress,
// clean the work directory, send; and the resend of the same packet.
void FinishPacket();
void ResendPacket();

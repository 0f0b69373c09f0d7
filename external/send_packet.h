// Compressing and sending the packet: the archiver run, the time estimate
// and NORDA.LST, the timed start prompt, the transfer, its log lines, and
// everything a good send commits (pointers, counters, time bank, the host's
// tag list); the closing hang-up prompt.
#pragma once

#include <cstdint>
#include <string>

#include "external/run_external.h"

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

// How a SendPacket ended.
enum class SendEnd {
  Cancelled,      // ESC at the start prompt: nothing changed
  TooLittleTime,  // the estimate did not fit the time left: nothing ran
  Failed,         // the transfer program ended with a status other than 0
  Sent,           // transferred and committed
  SentWithReply,  // the same by HS/Link, which may have taken in a reply meanwhile
};

struct SendOutcome {
  SendEnd End = SendEnd::Cancelled;
  ChildRunRecord Transfer;  // the transfer program's run; status 0 and no time when none ran
};

// Sends PacketFileName() with the caller's protocol (or copies it in local
// mode) and commits the download when the transfer succeeds.
SendOutcome SendPacket();

// After a good send with HangupAfter: counts down; true when the caller is
// to be hung up (the count ran out, or H), false when a key cancelled it.
bool HangupCountdown();

// The packet's files complete in the work folder: compresses them into
// PacketFileName() (fatal when the archiver fails) and cleans the work
// folder, ready for SendPacket.
void FinishPacket();

// The packet build of the D)ownload command: the choice after an earlier
// packet, then the caller's QWK packet in the work folder (MESSAGES.DAT, the
// indexes and the companion files), ready to be compressed and sent.
#pragma once

#include <cstdint>
#include <string>

#include "qwk/packet_build.h"

// Kept from one D)ownload to the next for the whole call.
struct DownloadState {
  bool PacketOffered = false;       // a packet was offered in this call already
  uint8_t PacketSuffix = 1;         // 1..11 into "K0123456789": .QWK, .QW0 .. .QW9
  bool LastSendSucceeded = false;   // the last transfer of the packet ended with 0
  bool TaggedFilesPending = false;  // GT_TAG.LST goes along with this packet
};
extern DownloadState Downloads;

// A transfer of the packet ended: the next D)ownload offers the same packet
// again when it failed. A send refused or cancelled before the transfer
// leaves the last outcome standing.
void NoteTransferOutcome(bool succeeded);

// The packet was offered to the caller (sent or not): the next D)ownload
// asks about it first.
void MarkPacketOffered();

// BBS ID + ".QW" + the suffix letter: "NORDA.QWK", "NORDA.QW0".
std::string PacketFileName();

// What the caller chose about the packet offered before in this call.
enum class PacketChoice {
  BuildNew,        // no packet yet, or N)ew
  ResendThenBuild, // the last transfer failed: the same packet again, then a new one
  ResendOnly,      // S)ame
  Nothing,         // Q)uit
};

// Logs the command and settles what happens to an earlier packet (asking
// when the last one went through); moves the packet suffix on for N)ew.
PacketChoice ChoosePacket();

// Steps from the work folder's cleaning up to the pointer file: true when
// the packet's files are complete in the work folder; false when the command
// ends without a new packet (an abort, no messages without a dummy packet).
bool BuildPacket();

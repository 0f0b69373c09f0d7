// The D)ownload command: builds the caller's QWK packet in the work folder
// (MESSAGES.DAT, the indexes and the companion files) and hands it on to be
// compressed and sent.
#pragma once

#include <cstdint>
#include <string>

#include "msgbase/header_file.h"
#include "msgbase/message_text.h"

// Kept from one D)ownload to the next for the whole call. PacketOffered
// itself lives in the session record.
struct DownloadState {
  uint8_t PacketSuffix = 1;         // 1..11 into "K0123456789": .QWK, .QW0 .. .QW9
  bool LastSendSucceeded = false;   // set by the send: the last transfer ended with 0
  bool TaggedFilesPending = false;  // GT_TAG.LST goes along with this packet
  bool CloserAdded = false;         // the work-file closer is registered
};
extern DownloadState Downloads;

// The state of one packet build.
struct PacketBuild {
  uint32_t SizeLimitKb = 0;         // MESSAGES.DAT may grow to this
  uint16_t PacketMessageCount = 0;  // messages written; QwkLogical of the last
  uint16_t PersonalTotal = 0;       // messages to the caller by name
  bool LimitShown = false;          // "-> Maximum packet size reached" printed
  uint16_t TableLine = 24;          // progress table rows; the head comes above 24
  HeaderFile Headers;               // MESSAGE.CTL of the conference being scanned
  TextReader Text;                  // its text files
};
extern PacketBuild Build;

// BBS ID + ".QW" + the suffix letter: "NORDA.QWK", "NORDA.QW0".
std::string PacketFileName();

// The command, from the main menu's D and the prepack run: BuildPacket,
// then FinishPacket when a packet is ready.
void Download();

// Steps up to the pointer file: true when the packet's files are complete
// in the work folder; false when the command ends without a new packet (Q,
// S, an abort, no messages without a dummy packet).
bool BuildPacket();

// True when MESSAGES.DAT has reached the size limit or the packet the
// message limit; prints the notice the first time in a build.
bool PacketFull();

// Closes the message base and packet files a build may hold (work-file closer).
void CloseDownloadFiles();

// ---------------------------------------------------------------- hooks
// Provided by the outside-programs side; the defaults in qwk/ do nothing.

// Called when the packet's files are complete in the work folder (the
// pointer file written): compresses them into PacketFileName(), cleans the
// work folder and sends the packet.
void FinishPacket();

// Sends the packet built before (PacketFileName()) once more, as after
// "S)ame" and after a failed transfer.
void ResendPacket();

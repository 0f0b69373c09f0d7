// The D)ownload command: the packet built (qwk/), compressed and sent
// (external/) in that order, and what a good send leads to.
#pragma once

// From the main menu's D and the prepack run. True when the caller chose to
// be hung up after a good send: the main menu then leaves through Goodbye.
bool Download();

// SendPacket, then after a good send the reply HS/Link may have taken in
// meanwhile and the hang-up countdown; the packet counts as offered unless
// the caller cancelled at the start prompt. True when the caller is to be
// hung up (the packet then is not marked offered: the door is leaving).
bool SendPacketAndFollowUp();

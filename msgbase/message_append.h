// Posting into a board: a message's header and text added as one under the
// board's new-record lock, and LinkReply recording a reply in the message it
// answers.
//
// Several doors post into one board at once, so the new number (the board's
// last + 1, from MESSAGE.CTL's size) is taken, the text written and the
// header appended while the lock on MESSAGE.CTL is held. The text goes first
// and the header last; when a write fails, what was written of the message
// is taken back before the door ends, so the board never holds a header
// without its text or a text without its header.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "msgbase/header_file.h"
#include "msgbase/message_header.h"

// Takes the new-record lock of an open MESSAGE.CTL (waiting through many
// sharing retries; fatal with "i/o [33]" when it stays held) and counts its
// records again under it.
void LockHeaders(HeaderFile& headers);
// Gives the lock back; the file stays open.
void UnlockHeaders(HeaderFile& headers);

// True when the board's numbers are used up (its last message is 65535), so
// that AppendLocked would refuse another; asked under the lock, no other
// door can fill the board meanwhile.
bool BoardFull(const HeaderFile& headers);

// Under the lock: appends header (its Number set to the board's last + 1,
// also kept in the conference's HighMessage) with its text lines; returns
// the new number. Fatal on any failure, after taking back what was written,
// and on a board whose numbers are used up (rather than wrapping to 0).
uint16_t AppendLocked(HeaderFile& headers, int conference, MessageHeader& header,
                      const std::vector<std::string>& lines);

// The whole posting with its own opening and lock; returns the new number.
uint16_t AppendMessage(int conference, MessageHeader& header, const std::vector<std::string>& lines);

// Stores newNumber in the first free reply link of message referenced; does
// nothing when a link holds it already, when all three are taken or when
// referenced is not a message of the board (the control record or past the
// end).
void LinkReply(int conference, uint16_t referenced, uint16_t newNumber);

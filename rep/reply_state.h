// The state of one reading of a reply packet and of the reply being posted,
// shared by the reader, the netmail check and posting. One instance: the
// door reads one packet at a time.
#pragma once

#include <cstdint>
#include <string>

#include "msgbase/message_header.h"
#include "qwk/qwk_header.h"
#include "rep/reply_file.h"

struct ReplyReading {
  // The reading.
  ReplyFile Packet;
  uint16_t PostedCount = 0;         // replies posted
  uint16_t NetmailCreditsUsed = 0;  // credits charged so far
  bool FirstScanPending = true;     // the next reply gets a full duplicate scan
  bool BookingDue = false;          // walking the messages: what is posted is not booked yet

  // The reply.
  QwkHeader Qwk;                    // fields as they stand in the block, blanks kept
  std::string Text;                 // its text blocks, 128 bytes each
  int Conference = 0;               // where it goes (any number); -1 when QwkNumber is no number
  std::string ConferenceText;       // QwkNumber as written, blanks trimmed
  std::string RejectionNote;        // why it goes to the sysop board, 79 at most
  std::string FirstLine;            // first text line, prefixes removed
  bool FirstLineIsAddress = false;  // FirstLine is a netmail address
  bool NetmailMarked = false;       // to be treated as netmail
  MessageHeader Header;             // netmail and link fields prepared for posting
};

extern ReplyReading Reading;

// Empties the state of one reply before its header block is read.
void StartReply();

// Posting into a board: AppendMessage adds a header to MESSAGE.CTL and its
// text to GTMSGS; LinkReply records a reply in the message it answers.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "msgbase/message_header.h"
#include "platform/dos/dos.h"

// A posting in progress: the header is in MESSAGE.CTL, the text file is
// open for the lines.
struct MessageAppend {
  DosFile Text;
  uint16_t Number = 0;  // the new message's number
};

// Appends header (its Number set to the board's last number + 1, taken from
// the file's size just now, and kept in the conference's HighMessage) and
// opens its text: a marker line in the .MES file, or a new .MSG file.
// Fatal on any failure.
void StartAppend(MessageAppend& append, int conference, MessageHeader& header);
void AppendLine(MessageAppend& append, const std::string& line);
void FinishAppend(MessageAppend& append);

// The whole posting at once; returns the new number.
uint16_t AppendMessage(int conference, MessageHeader& header, const std::vector<std::string>& lines);

// Stores newNumber in the first free reply link of message referenced; does
// nothing when all three are taken or when referenced is not a message of
// the board (the control record or past the end).
void LinkReply(int conference, uint16_t referenced, uint16_t newNumber);

// The reply reader: the message file of a received reply packet checked
// for this board and walked message by message. Replies go through the
// netmail check and are posted; control messages to an offline mail door
// join or leave a conference or request a file. At the end the file is
// deleted and the caller's counters, time-bank deposit and netmail credits
// are booked.
#pragma once

#include <string>

// Reads BBS ID + ".MSG" in the work directory.
void ProcessReply();

// Books what a reading cut short by a fatal error had posted (uploaded
// count, time-bank deposit, netmail credits), so that nothing posted goes
// unpaid; does nothing when no reading was under way. Leaving calls it.
void BookInterruptedReading();

// True when a message to this addressee (trailing blanks removed) is a
// control message: "QMAIL", "NORDA" or "VELKO", in capitals.
bool IsControlAddressee(const std::string& to);

// The duplicate scan of posting: a board's headers compared with a new one
// by From, To, Subject, Date and Time, byte for byte. The headers are read
// in large runs and compared as they lie in the file, so one pass costs
// little more than reading MESSAGE.CTL.
//
// A packet's replies are checked against what the packet has already read
// of each board: the board's headers are read once per packet, and each
// reply reads only the records added since (by other nodes, or posted from
// this packet).
#pragma once

#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include "msgbase/header_file.h"
#include "msgbase/message_header.h"

// True when a record from..to-1 of the open MESSAGE.CTL matches the header;
// the first that does goes into found when one is given. With spinner, the
// spinner turns for each record whose number is a multiple of 50.
bool FindDuplicate(HeaderFile& headers, uint32_t from, uint32_t to, const MessageHeader& header, bool spinner,
                   MessageHeader* found = nullptr);

// What the packet being read knows of one board: a hash of the compared
// fields of each of its records 0..Known-1, so that a match is found
// without a pass and then confirmed on the record itself.
struct KnownBoard {
  uint32_t Known = 0;
  std::vector<uint64_t> Slots;  // open addressing: hash << 32 | record + 1; 0 for none
};
// The boards of the packet being read, by the DOS name of their MESSAGE.CTL.
struct PacketBoards {
  std::unordered_map<std::string, KnownBoard> Boards;
};
extern PacketBoards ScannedBoards;

// Forgets every board; a new packet starts with nothing known.
void ForgetScannedBoards();

// FindDuplicate over records 0..to-1 for a reply of the packet being read:
// the records the packet has seen are looked up, only the others are read
// (and the spinner turns only for those). A board that has become shorter
// than what is known of it is read again from its start.
bool FindPacketDuplicate(HeaderFile& headers, uint32_t to, const MessageHeader& header, bool spinner,
                         MessageHeader* found = nullptr);

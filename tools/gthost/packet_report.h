// `gthost packet`: what a QWK packet or a reply packet holds, read back from
// the packet itself, for a sysop and for tests: its conferences with their
// message counts and the first messages' headers.
//
// MESSAGES.DAT and a reply's <BBS ID>.MSG are 128-byte blocks; block 1 is a
// banner (in a reply: the BBS ID). Each message is a header block, then its
// text blocks. Header fields (text padded with blanks):
//   0 1 status   1 7 number (in a reply: the conference)   8 8 date MM-DD-YY
//  16 5 time    21 25 to   46 25 from   71 25 subject   96 12 password
// 108 8 reference   116 6 blocks, header included   122 1 active (E1h)
// 123 2 conference (binary, little-endian)   125 2 position in the packet
// 127 1 net tag
// CONTROL.DAT: line 5 is "serial,BBS ID", line 7 the caller, line 11 the
// number of conferences less one, then a number line and a name line each.
#pragma once

#include <ostream>
#include <string>

namespace gthost {

struct PacketView {
  unsigned firstPerConference = 3;  // headers shown per conference
};

// `packet` is a zip archive (unpacked with the system's unzip into a
// temporary folder) or a folder holding the unpacked files. Returns false
// (with a message) when it holds neither MESSAGES.DAT nor a reply's .MSG.
bool PrintPacket(const std::string& packet, const PacketView& view, std::ostream& out);

}  // namespace gthost

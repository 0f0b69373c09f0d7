// Netmail from a reply packet: a reply whose first text line is an address
// ("123/456") goes as netmail when the caller has the credits (or the net
// is the board's own), to the netmail conference of its network, and only
// to a node the host's NODELIST.BBS lists (unless door option V).
#pragma once

#include <cstdint>
#include <string>

// Prepares the netmail and link fields of the reply's header, reads its
// first text line, and for an address sets NetmailMarked, the rejection
// note and possibly the conference the reply goes to.
void NetmailCheck();

// True when the first line is a well-formed address: seven characters, the
// fourth "/", three digits on each side. Net and node are its numbers.
bool ParseNetmailAddress(const std::string& line, uint16_t& net, uint16_t& node);

// After the duplicate scan: "Net/Node: ... Cost: ..." for an address that
// is not refused, counting a credit unless the net is free.
void ShowNetmailCost();

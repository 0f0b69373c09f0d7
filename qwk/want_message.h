// Which host messages go into the caller's packet.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "msgbase/message_header.h"
#include "store/user_settings.h"

// Everything the choice depends on besides the header.
struct WantRules {
  std::string UserName;          // the caller's name as the host holds it
  uint16_t NameHash = 0;         // the caller's name hash
  ScanFlag Flag = ScanFlag::All; // the caller's flag for the conference
  bool IsSysop = false;
  bool NetStatusHere = false;    // caller has net status in this conference's network
  bool OptionI = false;          // net-status callers get private mail of their networks
  bool OptionT = false;          // no netmail in packets
  bool OwnMessages = false;      // the caller's own messages come along
};

bool WantMessageBy(const MessageHeader& header, const WantRules& rules);

// The rules of conference n for the caller now (after LoadConferenceFlags(n)).
WantRules CurrentWantRules(int conference);

// The selection of header in conference n for the caller.
bool WantMessage(const MessageHeader& header, int conference);

// True when the header is addressed to the caller by name (SameName).
bool AddressedToCaller(const MessageHeader& header, const std::string& userName);
// True when its To begins with character 21, every reader.
bool AddressedToEveryReader(const MessageHeader& header);

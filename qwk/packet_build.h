// The state of one packet build, shared by the command's steps and the scan
// of each conference, and the two checks both make.
#pragma once

#include <cstdint>

#include "msgbase/header_file.h"
#include "msgbase/message_text.h"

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

// True when MESSAGES.DAT has reached the size limit or the packet the
// message limit; prints the notice the first time in a build.
bool PacketFull();

// Closes the message base and packet files a build may hold (work-file closer).
void CloseDownloadFiles();

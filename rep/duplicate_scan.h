// The duplicate scan of posting: a board's headers compared with a new one
// by From, To, Subject, Date and Time, byte for byte. The headers are read
// in large runs and compared as they lie in the file, so one pass costs
// little more than reading MESSAGE.CTL.
#pragma once

#include <cstdint>

#include "msgbase/header_file.h"
#include "msgbase/message_header.h"

// True when a record from..to-1 of the open MESSAGE.CTL matches the header;
// the first that does goes into found when one is given. With spinner, the
// spinner turns for each record whose number is a multiple of 50.
bool FindDuplicate(HeaderFile& headers, uint32_t from, uint32_t to, const MessageHeader& header, bool spinner,
                   MessageHeader* found = nullptr);

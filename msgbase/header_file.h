// A board's MESSAGE.CTL opened for one operation: OpenHeaders, SeekMessage,
// ReadHeader, RewriteHeader, CloseHeaders, and marking a message received.
// The file is shared with the BBS and other nodes, so it stays open only for
// the span of one scan or one posting.
#pragma once

#include <cstdint>
#include <vector>

#include "msgbase/message_header.h"
#include "platform/dos/dos.h"

// Sharing retries in a row before a door gives up waiting for a board's
// lock, which another door holds for one change at a time.
constexpr int HeaderLockRounds = 30;

// Records are read ahead in small runs, so that a scan costs one read per
// run rather than one per message.
struct HeaderFile {
  DosFile File;             // MESSAGE.CTL, 128-byte records
  uint16_t BaseNumber = 0;  // number field of record 0, as in the conference entry
  uint32_t RecordCount = 0; // whole records when opened; a partial last one is ignored
  uint32_t Position = 0;    // record to be read next
  std::vector<uint8_t> Ahead;  // records Position.. read ahead, AheadCount of them
  uint32_t AheadCount = 0;
  uint32_t AheadUsed = 0;
};

// Opens conference n's MESSAGE.CTL (sharing retry applied first) and takes
// its BaseNumber from the conference entry. Fatal when it cannot be opened.
void OpenHeaders(HeaderFile& headers, int conference);

// Positions at the record of message m (m - BaseNumber; record 0 when m is
// not above BaseNumber).
void SeekMessage(HeaderFile& headers, uint16_t m);

// Reads the next record; false at the end of the file. Fatal on a failed read.
bool ReadHeader(HeaderFile& headers, MessageHeader& header);

// Writes header back over the record just read.
void RewriteHeader(HeaderFile& headers, const MessageHeader& header);

// Sets the received bit of a header just read, and of its record as the
// record is now (read again under the board's lock, so that what another
// door wrote into it since stays), unless it is set already.
void MarkReceived(HeaderFile& headers, MessageHeader& header);

// The message number that the record just read stands for (BaseNumber +
// record), which is its Number on a sound board.
uint16_t RecordMessageNumber(const HeaderFile& headers);

// Closes the file when it is open; errors ignored.
void CloseHeaders(HeaderFile& headers);

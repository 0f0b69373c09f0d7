// Writing MESSAGES.DAT and the index files of a packet in the work folder:
// the banner block, one header block and its text blocks per message, an
// index entry per message in the conference's .NDX and, for messages to the
// caller, in PERSONAL.NDX. An index that stays empty is deleted.
#pragma once

#include <cstdint>
#include <string>

#include "msgbase/message_header.h"
#include "msgbase/message_text.h"
#include "platform/dos/dos.h"
#include "qwk/record_buffer.h"

constexpr char MessagesFileName[] = "MESSAGES.DAT";

// The packet files open during a build; one instance, so that the work-file
// closer can reach them.
struct PacketFiles {
  DosFile Messages;                  // MESSAGES.DAT, 128-byte blocks
  RecordBuffer MessagesOut;          // its blocks not yet written
  uint32_t MessageBlocks = 0;        // blocks written, the banner included
  DosFile ConferenceIndex;           // nnn.NDX of the conference being scanned
  RecordBuffer ConferenceIndexOut;
  std::string ConferenceIndexName;   // "005.NDX"
  uint32_t ConferenceEntries = 0;
  DosFile PersonalIndex;             // PERSONAL.NDX
  RecordBuffer PersonalIndexOut;
  uint32_t PersonalEntries = 0;
  std::string LineScratch;           // a text line as rewritten, kept from line to line
};
extern PacketFiles OpenPacket;

// The banner text of block 1 (114 characters; the block pads it with blanks).
extern const char BannerText[];

void StartMessagesFile();        // creates MESSAGES.DAT with its banner
void AppendMessagesBlock(const uint8_t* block);  // one more block at the end
void CloseMessagesFile();        // writes the last blocks and closes
void StartIndex(int conference);
void FinishIndex();              // closes, and deletes it when empty
void StartPersonalIndex();
void FinishPersonalIndex();

// Writes message host of conference n: its header (QwkLogical = logical,
// QwkReference = reference, the message it answers), its index entries
// (personal: also PERSONAL.NDX) and its text from reader, or the CORRUPTED
// notice when the text is missing (logged and shown).
void WriteMessage(int conference, const MessageHeader& host, bool personal, uint16_t logical,
                  uint16_t reference, TextReader& reader);

// Closes every packet file left open, dropping what is not yet written
// (an aborted or failed build); errors ignored.
void ClosePacketFiles();

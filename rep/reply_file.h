// The message file of a reply packet (BBS ID + ".MSG"): 128-byte blocks,
// block 1 the BBS ID, then each message's header block and its text blocks,
// the header's block count including itself. The file is outside input, so
// the whole chain of counts is checked before the first message is used and
// every read stays inside the file.
#pragma once

#include <cstdint>
#include <string>

#include "platform/dos/dos.h"

struct ReplyFile {
  DosFile File;             // 128-byte records
  uint32_t BlockCount = 0;  // whole blocks in the file
  uint32_t Next = 0;        // block to be read next, 0-based
};

// A number field of a reply header: decimal digits with blanks before and
// after and nothing else. False for anything else (empty, blanks only,
// signs, other characters, more than nine digits).
bool ReadFieldNumber(const std::string& field, uint32_t& value);

// Opens the file in the work directory; fatal when it cannot be opened. A
// tail shorter than a block after the last whole one is no block (some
// tools end a file with a DOS end-of-file mark) and is passed over.
void OpenReplyFile(ReplyFile& reply, const std::string& name);

// Reads the next block; fatal past the last one.
void ReadReplyBlock(ReplyFile& reply, uint8_t* block);

// Reads count blocks into text (count * 128 bytes); fatal past the last one.
void ReadReplyBlocks(ReplyFile& reply, uint32_t count, std::string& text);

// Moves past count blocks; fatal past the last one.
void SkipReplyBlocks(ReplyFile& reply, uint32_t count);

// From block 2 on: every message's count must be a number of at least 1 and
// the counts must end exactly at the file's last whole block. Returns the
// first message (1 for the first) that breaks the chain, 0 when it holds.
// The position is kept.
uint32_t DamagedMessage(ReplyFile& reply);

// A message's count, read from its header block (the chain check has made
// sure it is a number of at least 1).
uint32_t MessageBlocks(const uint8_t* headerBlock);

// Ends the door as a read past the end of the file does.
[[noreturn]] void FailReplyRead(ReplyFile& reply);

void CloseReplyFile(ReplyFile& reply);

// Reading a reply packet's message file block by block, every count checked.
#include "rep/reply_file.h"

#include "qwk/qwk_header.h"
#include "session/close_file.h"
#include "session/fatal.h"

namespace {

// Gives block-wise access to a packet's message file, with Next as the one position that every
// read and skip works from. OpenReplyFile counts the whole blocks, DamagedMessage then follows the
// headers' counts through the file, and only after that can MessageBlocks be relied on. Reads and
// skips go through CheckRoom before they move Next, so Next never passes BlockCount, and a breach
// ends in FailReplyRead.
constexpr size_t MaxFieldDigits = 9;  // fits 32 bits with room to add

std::string BlocksField(const uint8_t* headerBlock) {
  return std::string(reinterpret_cast<const char*>(headerBlock) + QwkLayout::Blocks, QwkLayout::BlocksWidth);
}

void CheckRoom(ReplyFile& reply, uint32_t count) {
  // Compared with the blocks left instead of adding to Next, so a huge count cannot wrap past the
  // test.
  if (count > reply.BlockCount - reply.Next) FailReplyRead(reply);
}

void SeekNext(ReplyFile& reply) {
  NoteFileName(reply.File.Name);
  CheckIo(DosSeekRecord(reply.File, reply.Next));
}

}  // namespace

bool ReadFieldNumber(const std::string& field, uint32_t& value) {
  size_t first = field.find_first_not_of(' ');
  if (first == std::string::npos) return false;
  size_t last = field.find_last_not_of(' ');
  if (last - first + 1 > MaxFieldDigits) return false;
  uint32_t number = 0;
  for (size_t i = first; i <= last; ++i) {
    if (field[i] < '0' || field[i] > '9') return false;
    number = number * 10 + static_cast<uint32_t>(field[i] - '0');
  }
  // Set only on success: a refused field leaves the caller's value as it was.
  value = number;
  return true;
}

void OpenReplyFile(ReplyFile& reply, const std::string& name) {
  NoteFileName(DosFullPath(name));
  CheckIo(DosOpenRecords(reply.File, name, QwkBlockSize));
  uint32_t bytes = 0;
  CheckIo(DosFileSize(name, bytes));
  // A file of 300 bytes has 2 blocks; the 44 bytes left over are ignored.
  reply.BlockCount = bytes / QwkBlockSize;
  reply.Next = 0;
}

void ReadReplyBlock(ReplyFile& reply, uint8_t* block) {
  CheckRoom(reply, 1);
  SeekNext(reply);
  CheckIo(DosReadRecord(reply.File, block));
  ++reply.Next;
}

void ReadReplyBlocks(ReplyFile& reply, uint32_t count, std::string& text) {
  CheckRoom(reply, count);
  text.assign(static_cast<size_t>(count) * QwkBlockSize, ' ');
  if (count == 0) return;
  SeekNext(reply);
  uint32_t got = 0;
  CheckIo(DosReadRecords(reply.File, reinterpret_cast<uint8_t*>(text.data()), count, got));
  // A read may succeed and still deliver fewer blocks, which would leave blanks posing as text.
  if (got != count) FailReplyRead(reply);
  reply.Next += count;
}

void SkipReplyBlocks(ReplyFile& reply, uint32_t count) {
  CheckRoom(reply, count);
  reply.Next += count;
}

uint32_t MessageBlocks(const uint8_t* headerBlock) {
  uint32_t count = 0;
  ReadFieldNumber(BlocksField(headerBlock), count);
  return count;
}

uint32_t DamagedMessage(ReplyFile& reply) {
  uint32_t kept = reply.Next;
  uint32_t at = 1;  // block 1 (0-based 0) is the BBS ID
  uint32_t message = 0;
  uint8_t block[QwkBlockSize];
  bool holds = true;
  while (holds && at < reply.BlockCount) {
    ++message;
    reply.Next = at;
    SeekNext(reply);
    CheckIo(DosReadRecord(reply.File, block));
    uint32_t count = 0;
    // The count is held against the blocks left: with 10 blocks and a header at 7, at most 3 fits.
    // When all counts fit, the walk ends exactly at BlockCount.
    holds = ReadFieldNumber(BlocksField(block), count) && count >= 1 && count <= reply.BlockCount - at;
    at += count;
  }
  reply.Next = kept;
  return holds ? 0 : message;
}

void FailReplyRead(ReplyFile& reply) {
  NoteFileName(reply.File.Name);
  CloseReplyFile(reply);
  FatalIoError(DosDiskReadError);
}

void CloseReplyFile(ReplyFile& reply) {
  CloseIfOpen(reply.File);
}

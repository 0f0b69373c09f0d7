// A reply packet's message file (BBS ID + ".MSG"): the chain of block
// counts, then every message's header fields and text lines as posting
// reads them.
#include <string>

#include "fuzz/fuzz_target.h"
#include "rep/reply_file.h"
#include "rep/reply_text.h"

namespace {

constexpr size_t Block = 128;

void ReadEveryMessage() {
  ReplyFile reply;
  OpenReplyFile(reply, "C:\\NORDATST.MSG");
  uint8_t block[Block];
  ReadReplyBlock(reply, block);
  if (DamagedMessage(reply) == 0) {
    while (reply.Next < reply.BlockCount) {
      ReadReplyBlock(reply, block);
      std::string header(reinterpret_cast<const char*>(block), Block);
      uint32_t number = 0;
      ReadFieldNumber(header.substr(1, 7), number);
      std::string text;
      ReadReplyBlocks(reply, MessageBlocks(block) - 1, text);
      FirstTextLine(text);
      ReplyLines(text, true, true);
      ReplyLines(text, false, false);
    }
  }
  CloseReplyFile(reply);
}

}  // namespace

const FuzzTarget Target = {
    .Files = {"NORDATST.MSG"},
    .Seeds = {{"PACKET/MESSAGES.DAT"}},
    .Read = ReadEveryMessage,
};

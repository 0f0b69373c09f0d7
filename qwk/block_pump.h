// The text blocks of one message: bytes in, 128-byte blocks out. A block
// is handed on as soon as a byte would become its 129th; the last block is
// filled up with blanks, and a text without bytes still gives one block.
#pragma once

#include <array>
#include <cstdint>
#include <cstring>
#include <string_view>

#include "qwk/qwk_header.h"

struct BlockPump {
  std::array<uint8_t, QwkBlockSize> Block{};  // the block being filled
  size_t Used = 0;                            // bytes of Block in use
  uint32_t Blocks = 0;                        // blocks handed on so far
  void (*Emit)(const uint8_t* block) = nullptr;  // receives each full block
};

// Starts a message's text with emit as the receiver of its blocks.
void StartBlocks(BlockPump& pump, void (*emit)(const uint8_t* block));
void PumpBytes(BlockPump& pump, std::string_view bytes);
void PumpByte(BlockPump& pump, char byte);

// The bytes and then the byte that ends them: a text line and its line end.
// Inline for the usual line that fits the block as it stands.
inline void PumpLine(BlockPump& pump, std::string_view bytes, char end) {
  if (bytes.size() < QwkBlockSize - pump.Used) {
    memcpy(pump.Block.data() + pump.Used, bytes.data(), bytes.size());
    pump.Used += bytes.size();
    pump.Block[pump.Used++] = static_cast<uint8_t>(end);
    return;
  }
  PumpBytes(pump, bytes);
  PumpByte(pump, end);
}
// Pads and hands on the last block; returns the message's text blocks.
uint32_t FinishBlocks(BlockPump& pump);

// Packing a message text into 128-byte blocks.
#include "qwk/block_pump.h"

#include <algorithm>
#include <cstring>

namespace {

// Bytes collect in one block, which is emitted only when another byte needs room or the text is
// finished. StartBlocks must come first, and FinishBlocks ends the text with its last block, full
// or not.
void HandOnBlock(BlockPump& pump) {
  pump.Emit(pump.Block.data());
  ++pump.Blocks;
  pump.Used = 0;
}

}  // namespace

void StartBlocks(BlockPump& pump, void (*emit)(const uint8_t* block)) {
  pump.Used = 0;
  pump.Blocks = 0;
  pump.Emit = emit;
}

void PumpBytes(BlockPump& pump, std::string_view bytes) {
  if (bytes.size() <= QwkBlockSize - pump.Used) {  // most lines: no block is full yet
    memcpy(pump.Block.data() + pump.Used, bytes.data(), bytes.size());
    pump.Used += bytes.size();
    return;
  }
  // With 100 bytes in use and 29 coming, 28 fill the block; the next round hands it on and puts
  // the last byte in a new one.
  for (size_t at = 0; at < bytes.size();) {
    if (pump.Used == QwkBlockSize) HandOnBlock(pump);
    size_t take = std::min(QwkBlockSize - pump.Used, bytes.size() - at);
    memcpy(pump.Block.data() + pump.Used, bytes.data() + at, take);
    pump.Used += take;
    at += take;
  }
}

void PumpByte(BlockPump& pump, char byte) {
  if (pump.Used == QwkBlockSize) HandOnBlock(pump);
  pump.Block[pump.Used++] = static_cast<uint8_t>(byte);
}

uint32_t FinishBlocks(BlockPump& pump) {
  std::fill(pump.Block.begin() + static_cast<std::ptrdiff_t>(pump.Used), pump.Block.end(), ' ');
  HandOnBlock(pump);
  return pump.Blocks;
}

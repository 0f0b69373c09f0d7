// Packing a message text into 128-byte blocks.
#include "qwk/block_pump.h"

#include <algorithm>
#include <cstring>

void StartBlocks(BlockPump& pump, std::function<void(const uint8_t* block)> emit) {
  pump.Used = 0;
  pump.Blocks = 0;
  pump.Emit = std::move(emit);
}

void PumpBytes(BlockPump& pump, std::string_view bytes) {
  for (size_t at = 0; at < bytes.size();) {
    if (pump.Used == QwkBlockSize) {
      pump.Emit(pump.Block.data());
      ++pump.Blocks;
      pump.Used = 0;
    }
    size_t take = std::min(QwkBlockSize - pump.Used, bytes.size() - at);
    memcpy(pump.Block.data() + pump.Used, bytes.data() + at, take);
    pump.Used += take;
    at += take;
  }
}

uint32_t FinishBlocks(BlockPump& pump) {
  std::fill(pump.Block.begin() + static_cast<std::ptrdiff_t>(pump.Used), pump.Block.end(), ' ');
  pump.Emit(pump.Block.data());
  ++pump.Blocks;
  pump.Used = 0;
  return pump.Blocks;
}

// Text bytes into 128-byte blocks.
#include "qwk/block_pump.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

std::vector<std::string> Blocks(const std::vector<std::string>& pieces) {
  std::vector<std::string> blocks;
  BlockPump pump;
  StartBlocks(pump, [&](const uint8_t* block) {
    blocks.emplace_back(reinterpret_cast<const char*>(block), QwkBlockSize);
  });
  for (const std::string& piece : pieces) PumpBytes(pump, piece);
  uint32_t count = FinishBlocks(pump);
  EXPECT_EQ(count, blocks.size());
  return blocks;
}

}  // namespace

TEST(BlockPump, BordersAndPadding) {
  // No text: one block of blanks.
  EXPECT_EQ(Blocks({}), std::vector<std::string>{std::string(128, ' ')});
  // 127 characters and E3h fill one block exactly: no padding block.
  std::string full = std::string(127, 'a') + "\xE3";
  EXPECT_EQ(Blocks({full}), std::vector<std::string>{full});
  // The 129th byte opens the next block; lines run on across the border.
  std::vector<std::string> two = Blocks({std::string(100, 'b'), std::string(29, 'c')});
  ASSERT_EQ(two.size(), 2u);
  EXPECT_EQ(two[0], std::string(100, 'b') + std::string(28, 'c'));
  EXPECT_EQ(two[1], "c" + std::string(127, ' '));
  EXPECT_EQ(Blocks({std::string(256, 'd')}).size(), 2u);
}

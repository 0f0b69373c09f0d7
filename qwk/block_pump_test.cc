// Text bytes into 128-byte blocks.
#include "qwk/block_pump.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

std::vector<std::string> Emitted;

void Collect(const uint8_t* block) { Emitted.emplace_back(reinterpret_cast<const char*>(block), QwkBlockSize); }

// The blocks of the pieces, pumped as they stand or each as a line ended by E3h.
std::vector<std::string> Blocks(const std::vector<std::string>& pieces, bool asLines = false) {
  Emitted.clear();
  BlockPump pump;
  StartBlocks(pump, Collect);
  for (const std::string& piece : pieces) {
    if (asLines) {
      PumpLine(pump, piece, '\xE3');
    } else {
      PumpBytes(pump, piece);
    }
  }
  uint32_t count = FinishBlocks(pump);
  EXPECT_EQ(count, Emitted.size());
  return Emitted;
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

TEST(BlockPump, LinesGiveTheSameBlocksAsTheirBytes) {
  const std::vector<std::vector<std::string>> texts = {
      {std::string(127, 'a')},                      // the line end fills the block
      {std::string(126, 'a'), ""},                  // two line ends meet the border
      {std::string(128, 'b'), "c"},                 // the line end opens the next block
      {std::string(60, 'd'), std::string(70, 'e'), std::string(300, 'f')},
  };
  for (const std::vector<std::string>& lines : texts) {
    std::vector<std::string> bytes;
    for (const std::string& line : lines) bytes.push_back(line + "\xE3");
    EXPECT_EQ(Blocks(lines, true), Blocks(bytes));
  }
}

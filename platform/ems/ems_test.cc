// The expanded-memory manager and the program block, as the swapping exec
// relies on them.
#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

#include "platform/ems/ems.h"
#include "platform/ems/program_block.h"

namespace {

// Each test starts with no handles, an empty frame and no injected failures, because
// EmsResetManager replaces the whole state. TearDown goes back to the size the environment gives.
struct EmsTest : ::testing::Test {
  void SetUp() override { EmsResetManager(256); }  // 16 pages
  void TearDown() override { EmsResetManager(); }
};

TEST_F(EmsTest, PagesKeepTheirBytesThroughTheFrame) {
  uint16_t handle = 0, segment = 0;
  ASSERT_EQ(EmsAllocate(3, handle), EmsOk);
  ASSERT_EQ(EmsFrameSegmentOf(segment), EmsOk);
  uint8_t* frame = EmsFrameMemory(segment);
  ASSERT_NE(frame, nullptr);
  for (uint16_t page = 0; page < 3; ++page) {
    // All three logical pages go through physical page 0, so each mapping must first write the
    // previous page back. Marks in the first and last byte show that the full 16 KB is copied.
    ASSERT_EQ(EmsMap(0, page, handle), EmsOk);
    frame[0] = static_cast<uint8_t>(0x10 + page);
    frame[EmsPageBytes - 1] = static_cast<uint8_t>(0x20 + page);
  }
  // Page 2 is still in the frame here, and mapping page 0 saves it.
  for (uint16_t page = 0; page < 3; ++page) {
    ASSERT_EQ(EmsMap(0, page, handle), EmsOk);
    EXPECT_EQ(frame[0], 0x10 + page);
    EXPECT_EQ(frame[EmsPageBytes - 1], 0x20 + page);
  }
  // The handle has logical pages 0 to 2 and the frame physical pages 0 to 3, so 3 and 4 are the
  // first values out of range.
  EXPECT_EQ(EmsMap(0, 3, handle), EmsLogicalPageRange);
  EXPECT_EQ(EmsMap(4, 0, handle), EmsPhysicalPageRange);
  EXPECT_EQ(EmsMap(0, 0, handle + 1), EmsInvalidHandle);
  EXPECT_EQ(EmsPagesInUse(), 3u);
  EXPECT_EQ(EmsDeallocate(handle), EmsOk);
  EXPECT_EQ(EmsPagesInUse(), 0u);
  EXPECT_EQ(EmsDeallocate(handle), EmsInvalidHandle);
}

TEST_F(EmsTest, SavedMapComesBackWithItsBytes) {
  uint16_t mine = 0, other = 0;
  ASSERT_EQ(EmsAllocate(1, mine), EmsOk);
  ASSERT_EQ(EmsAllocate(2, other), EmsOk);
  uint8_t* frame = EmsFrameMemory(EmsFrameSegment);
  ASSERT_EQ(EmsMap(0, 1, other), EmsOk);
  frame[5] = 0xAB;
  // The map is kept under mine but covers the whole frame, including the page that belongs to
  // other. It records which pages are shown, not their bytes.
  ASSERT_EQ(EmsSaveMap(mine), EmsOk);
  EXPECT_EQ(EmsSaveMap(mine), EmsMapAlreadySaved);
  ASSERT_EQ(EmsMap(0, 0, mine), EmsOk);
  frame[5] = 0x11;
  // Restoring writes 11h back to the page of mine, then copies page 1 of other in again with its
  // ABh. It also uses up the saved map, so a second restore fails.
  ASSERT_EQ(EmsRestoreMap(mine), EmsOk);
  EXPECT_EQ(frame[5], 0xAB);
  EXPECT_EQ(EmsRestoreMap(mine), EmsNoSavedMap);
  ASSERT_EQ(EmsMap(0, 0, mine), EmsOk);
  EXPECT_EQ(frame[5], 0x11);
}

TEST_F(EmsTest, AllocationIsBoundedByTheMachine) {
  uint16_t handle = 0;
  // 17 exceeds the 16 pages of the machine. After 10 are taken, 7 exceeds only the 6 still free,
  // which has its own status.
  EXPECT_EQ(EmsAllocate(17, handle), EmsNotEnoughPages);
  ASSERT_EQ(EmsAllocate(10, handle), EmsOk);
  uint16_t second = 0;
  EXPECT_EQ(EmsAllocate(7, second), EmsNotEnoughFreePages);
  EXPECT_EQ(EmsAllocate(6, second), EmsOk);
  EXPECT_EQ(EmsOpenHandles(), 2u);
}

TEST_F(EmsTest, InjectedFailureHitsTheNthCallOnly) {
  uint16_t handle = 0;
  ASSERT_EQ(EmsAllocate(2, handle), EmsOk);
  // The count starts here: the first EmsMap lowers it from 2 to 1, the second reaches 0 and fails,
  // and a rule at 0 no longer acts.
  EmsFailFunction(EmsMapPage, 2, EmsInternalError);
  EXPECT_EQ(EmsMap(0, 0, handle), EmsOk);
  EXPECT_EQ(EmsMap(0, 1, handle), EmsInternalError);
  EXPECT_EQ(EmsMap(0, 1, handle), EmsOk);
  // Starts at 1 so that the 0 below proves the function clears its result even when it fails.
  uint16_t segment = 1;
  EmsFailFunction(EmsGetPageFrame, 1, EmsInternalError);
  EXPECT_EQ(EmsFrameSegmentOf(segment), EmsInternalError);
  EXPECT_EQ(segment, 0);
}

TEST_F(EmsTest, DevicePresentOnlyWithExpandedMemory) {
  EXPECT_TRUE(EmsOpenDevice("EMMXXXX0"));
  EXPECT_TRUE(EmsOpenDevice("emmxxxx0"));
  EXPECT_FALSE(EmsOpenDevice("EMMQXXX0"));
  // The variable is read again only on a reset, so each change to it is followed by
  // EmsResetManager.
  setenv("NORDA_EMS_KB", "0", 1);
  EmsResetManager();
  EXPECT_FALSE(EmsOpenDevice("EMMXXXX0"));
  uint16_t handle = 0;
  EXPECT_NE(EmsAllocate(1, handle), EmsOk);
  unsetenv("NORDA_EMS_KB");
  EmsResetManager();
  EXPECT_TRUE(EmsOpenDevice("EMMXXXX0"));  // the default machine has EMS
}

TEST(ProgramBlockTest, ShrinkHandsMemoryToTheChild) {
  // The 55h filling tells kept bytes from those overwritten for the child.
  std::vector<uint8_t> memory(4096, 0x55);
  DosSetProgramBlock(memory.data(), 4096);
  // Sizes are in paragraphs of 16 bytes: 16 keeps bytes 0 to 255, and the whole block is 256.
  ASSERT_EQ(DosResizeProgramBlock(16), 0);  // keep 256 bytes
  EXPECT_EQ(memory[255], 0x55);
  EXPECT_EQ(memory[256], ChildFillByte);
  EXPECT_EQ(memory[4095], ChildFillByte);
  EXPECT_EQ(DosResizeProgramBlock(257), 8);  // beyond its first size
  EXPECT_EQ(DosResizeProgramBlock(256), 0);
  EXPECT_EQ(DosProgramBlockParagraphs(), 256u);
  // The next resize fails with 8 and must leave the size at 256.
  DosFailResize(1, 8);
  EXPECT_EQ(DosResizeProgramBlock(16), 8);
  EXPECT_EQ(DosProgramBlockParagraphs(), 256u);
  // The block points into the local vector, so it is withdrawn before that memory goes away.
  DosSetProgramBlock(nullptr, 0);
}

}  // namespace

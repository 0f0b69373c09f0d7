// The swapping exec: choosing the medium, the image out and back on each
// medium, and every failure the door must survive or end on.
#include "external/exec_swap.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstring>
#include <vector>

#include "platform/dos/dos_test_fixture.h"
#include "platform/ems/ems.h"
#include "platform/ems/program_block.h"

namespace {

// Drives SwapAndExec against test DOS drives and an expanded memory manager, with shell scripts in
// place of child programs. The tests prepare a medium, inject a failure where one is wanted, and
// then check the result, the image bytes and ARGS.TXT, whose presence shows that the child ran.
// Failures are set by call count, so those numbers depend on the order in which ExecSwap maps
// pages, writes chunks and resizes its block. ImagePages rounds up: 153600 bytes in 16384-byte
// pages make 10, the last one partly filled.
constexpr uint32_t ImagePages = (DoorImageBytes + EmsPageBytes - 1) / EmsPageBytes;

class ExecSwapTest : public DosDrivesTest {
 protected:
  void SetUp() override {
    DosDrivesTest::SetUp();
    // With this manager in place PrepareSwap picks expanded memory; a test that wants the swap
    // file resets the manager to 0 first.
    EmsResetManager(1024);
    ResetExecSwap();
    // Arguments go to ARGS.TXT in the current folder; the first is the exit code.
    WriteChild("c/BIN/CHILD.EXE", "echo \"$@\" > ARGS.TXT\nexit ${1:-0}\n");
    ASSERT_EQ(DosChangeDir("C:\\"), DosOk);
  }
  void TearDown() override {
    // ExecSwap gives its medium back before the manager is reset and before the base fixture takes
    // the drives away, since the medium lives on one of them.
    ResetExecSwap();
    EmsResetManager();
    DosDrivesTest::TearDown();
  }

  // The execute bits matter: the script is started as a program, and without them the run would
  // fail.
  void WriteChild(const std::string& relative, const std::string& body) {
    WriteHost(relative, "#!/bin/sh\n" + body);
    chmod((Root + "/" + relative).c_str(), 0755);
  }

  // The copy lies outside Image, so swapping and the child cannot alter it, and it can be compared
  // afterwards.
  std::vector<uint8_t> ImageBytes() {
    const uint8_t* start = SwapBoundary();
    return std::vector<uint8_t>(start, start + sizeof(DoorImage));
  }

  // The exit code of a run that must end the door.
  int EndCodeOf(const std::string& path, const std::string& tail) {
    // The door's end arrives as an exception carrying the exit code. A plain return gives -1,
    // which cannot be mistaken for 253, 254 or 255.
    try {
      SwapAndExec(path, tail);
    } catch (const DosProgramEnd& end) {
      return end.ExitCode;
    }
    return -1;
  }
};

TEST_F(ExecSwapTest, ExpandedMemoryRoundTripKeepsTheImage) {
  ASSERT_TRUE(PrepareSwap(DoorHeapTop(), "C:\\NORDA1.SWP"));
  EXPECT_EQ(SwapMediumName(), "EMS");
  EXPECT_EQ(EmsPagesInUse(), ImagePages);
  EXPECT_FALSE(HostExists("c/NORDA1.SWP"));
  std::memset(Image.ScreenSave, 0x42, sizeof Image.ScreenSave);
  std::vector<uint8_t> before = ImageBytes();
  // The return value only says that DOS started the program; the child's own exit code, 3 from the
  // first argument, is read separately through ChildExitStatus.
  EXPECT_EQ(SwapAndExec("C:\\BIN\\CHILD.EXE", "3 two"), 0);
  EXPECT_EQ(ChildExitStatus(), 3);
  EXPECT_EQ(ReadHost("c/ARGS.TXT"), "3 two\n");
  EXPECT_TRUE(ImageBytes() == before);
  // The block must be back at its full 153600 / 16 = 9600 paragraphs, not left at the size it was
  // shrunk to for the child.
  EXPECT_EQ(DosProgramBlockParagraphs(), DoorImageBytes / 16);
  ReleaseSwap();
  EXPECT_EQ(EmsPagesInUse(), 0u);
  EXPECT_EQ(SwapMediumName(), "");
}

TEST_F(ExecSwapTest, SwapFileRoundTripKeepsTheImageAndIsRemovedAtExit) {
  EmsResetManager(0);
  ASSERT_TRUE(PrepareSwap(DoorHeapTop(), "c:\\NORDA1.SWP"));
  EXPECT_EQ(SwapMediumName(), "DSK");
  std::vector<uint8_t> before = ImageBytes();
  EXPECT_EQ(SwapAndExec("C:\\BIN\\CHILD.EXE", "0"), 0);
  EXPECT_TRUE(ImageBytes() == before);
  EXPECT_EQ(ReadHost("c/NORDA1.SWP").size(), DoorImageBytes);
  EXPECT_FALSE(PrepareSwap(DoorHeapTop(), "C:\\NORDA1.SWP"));  // held for the whole run
  // Ending the program runs the exit chain, and with it ReleaseSwap, before the exception reaches
  // this handler.
  try {
    DosEndProgram(0);
  } catch (const DosProgramEnd&) {
  }
  EXPECT_FALSE(HostExists("c/NORDA1.SWP"));
}

TEST_F(ExecSwapTest, SwapFileNeedsStrictlyMoreFreeSpaceThanTheImage) {
  EmsResetManager(0);
  // The limit is exclusive: 153600 free bytes are refused and 153601 are enough.
  struct Case {
    std::string Name;
    int64_t Free;
    bool Ready;
  } cases[] = {
      {"C:\\NORDA1.SWP", DoorImageBytes, false},
      {"C:\\NORDA1.SWP", DoorImageBytes + 1, true},
      {"NORDA1.SWP", DoorImageBytes + 1, true},  // the current drive decides
      {"E:\\NORDA1.SWP", DoorImageBytes + 1, false},  // no such drive
      {"", DoorImageBytes + 1, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name + " " + std::to_string(c.Free));
    // Without this reset a medium held from the row before would make PrepareSwap refuse, and its
    // swap file would spoil the check for the rows that expect none.
    ResetExecSwap();
    DosSetTestFreeSpace(c.Free);
    EXPECT_EQ(PrepareSwap(DoorHeapTop(), c.Name), c.Ready);
    EXPECT_EQ(HostExists("c/NORDA1.SWP"), c.Ready);
  }
  DosSetTestFreeSpace(-1);
}

TEST_F(ExecSwapTest, NoImageToSwapIsRefused) {
  // A heap top equal to the boundary leaves a swap size of 0, which PrepareSwap turns down.
  EXPECT_FALSE(PrepareSwap(SwapBoundary(), "C:\\NORDA1.SWP"));
  EXPECT_EQ(SwapAndExec("C:\\BIN\\CHILD.EXE", ""), SwapFailed);  // nothing prepared
  EXPECT_FALSE(HostExists("c/ARGS.TXT"));
}

TEST_F(ExecSwapTest, ExpandedMemoryFailuresWhilePreparingFallBackToDisk) {
  for (uint8_t function : {EmsAllocatePages, EmsGetPageFrame}) {
    SCOPED_TRACE(function);
    ResetExecSwap();
    EmsResetManager(1024);
    // The first call of the chosen function fails, so each pass breaks a different step of the
    // preparation.
    EmsFailFunction(function, 1);
    ASSERT_TRUE(PrepareSwap(DoorHeapTop(), "C:\\NORDA1.SWP"));
    EXPECT_EQ(SwapMediumName(), "DSK");
    EXPECT_EQ(EmsPagesInUse(), 0u);  // a frame that cannot be had frees the pages again
  }
}

TEST_F(ExecSwapTest, ExpandedMemoryFailuresDuringTheSwap) {
  // Map calls are counted across the whole exec: 1 to 10 carry the image out and 11 begins the way
  // back. A failure up to 10 leaves the door intact, while one at 11 comes after the child has run
  // and is final.
  struct Case {
    uint8_t Function;
    uint32_t Nth;
    int EndCode;      // -1: the door goes on
    uint16_t Result;  // when it goes on
    bool ChildRan;
  } cases[] = {
      {EmsMapPage, 1, -1, SwapFailed, false},          // first page out
      {EmsMapPage, ImagePages, -1, SwapFailed, false},  // last page out
      {EmsMapPage, ImagePages + 1, ExitEmsPageUnmappable, 0, true},  // first page back
      {EmsSavePageMap, 1, -1, 0, true},                // 47h and 48h do not matter
      {EmsRestorePageMap, 2, -1, 0, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.Function) + "/" + std::to_string(c.Nth));
    ResetExecSwap();
    EmsResetManager(1024);
    std::error_code ignored;
    // A file left by an earlier row would make ChildRan look true for a child that never started.
    std::filesystem::remove(C + "/ARGS.TXT", ignored);
    ASSERT_TRUE(PrepareSwap(DoorHeapTop(), "C:\\NORDA1.SWP"));
    std::vector<uint8_t> before = ImageBytes();
    EmsFailFunction(c.Function, c.Nth);
    if (c.EndCode >= 0) {
      EXPECT_EQ(EndCodeOf("C:\\BIN\\CHILD.EXE", ""), c.EndCode);
      EXPECT_EQ(EmsPagesInUse(), 0u);  // released on the way out
    } else {
      EXPECT_EQ(SwapAndExec("C:\\BIN\\CHILD.EXE", ""), c.Result);
      EXPECT_TRUE(ImageBytes() == before);
    }
    EXPECT_EQ(HostExists("c/ARGS.TXT"), c.ChildRan);
  }
}

TEST_F(ExecSwapTest, SwapFileThatCannotBeWrittenOrReadBack) {
  EmsResetManager(0);
  ASSERT_TRUE(PrepareSwap(DoorHeapTop(), "C:\\NORDA1.SWP"));
  std::vector<uint8_t> before = ImageBytes();
  // The image takes five writes of up to 32768 bytes, so this failure leaves an incomplete swap
  // file while the image in memory is still whole.
  DosFailFileOperation(3, DosDiskWriteError);  // the second chunk: disk full
  EXPECT_EQ(SwapAndExec("C:\\BIN\\CHILD.EXE", ""), SwapFailed);
  EXPECT_FALSE(HostExists("c/ARGS.TXT"));
  EXPECT_TRUE(ImageBytes() == before);

  // A child that cuts the swap file short leaves nothing to come back to.
  WriteChild("c/BIN/CUTTER.EXE", ": > NORDA1.SWP\n");
  // No new PrepareSwap is needed here: the failed attempt above left the medium held and usable.
  EXPECT_EQ(EndCodeOf("C:\\BIN\\CUTTER.EXE", ""), ExitSwapFileUnreadable);
  EXPECT_FALSE(HostExists("c/NORDA1.SWP"));
}

TEST_F(ExecSwapTest, MemoryBlockThatWillNotShrinkOrGrowBack) {
  ASSERT_TRUE(PrepareSwap(DoorHeapTop(), "C:\\NORDA1.SWP"));
  std::vector<uint8_t> before = ImageBytes();
  // The first resize is the shrink before the child, so its failure costs nothing. The second,
  // used below, is the growth afterwards, when the child has already run.
  DosFailResize(1, DosNotEnoughMemory);
  EXPECT_EQ(SwapAndExec("C:\\BIN\\CHILD.EXE", ""), SwapFailed);
  EXPECT_FALSE(HostExists("c/ARGS.TXT"));
  EXPECT_TRUE(ImageBytes() == before);
  DosFailResize(2, DosNotEnoughMemory);
  EXPECT_EQ(EndCodeOf("C:\\BIN\\CHILD.EXE", ""), ExitBlockNotRegrown);
  EXPECT_TRUE(HostExists("c/ARGS.TXT"));
}

TEST_F(ExecSwapTest, MissingProgramGivesTheDosErrorWithTheImageBack) {
  ASSERT_TRUE(PrepareSwap(DoorHeapTop(), "C:\\NORDA1.SWP"));
  std::vector<uint8_t> before = ImageBytes();
  // The EXEC error is reported only after the image has been swapped out and brought back, so the
  // door goes on as it was.
  EXPECT_EQ(SwapAndExec("C:\\BIN\\NONE.EXE", ""), DosFileNotFound);
  EXPECT_TRUE(ImageBytes() == before);
}

TEST_F(ExecSwapTest, PathAndTailAreCutToTheExecLimits) {
  ASSERT_TRUE(PrepareSwap(DoorHeapTop(), "C:\\NORDA1.SWP"));
  std::string folder = "AAAAAAAA/BBBBBBBB/CCCCCCCC/DDDDDDDD/EEEEEEEE/FFFFFF";
  // The script is stored without an extension because the cut path ends in CHILDPRG.
  WriteChild("c/" + folder + "/CHILDPRG", "echo \"$@\" > " + C + "/ARGS.TXT\n");
  std::string path = "C:\\AAAAAAAA\\BBBBBBBB\\CCCCCCCC\\DDDDDDDD\\EEEEEEEE\\FFFFFF\\CHILDPRG.EXE";
  ASSERT_EQ(path.size(), 67u);  // cut to 63, the ".EXE" goes
  std::string tail = std::string(100, 'a') + " " + std::string(60, 'b');
  EXPECT_EQ(SwapAndExec(path, tail), 0);
  // The tail of 100 + 1 + 60 = 161 characters is cut to 126, which leaves 25 of the b's.
  EXPECT_EQ(ReadHost("c/ARGS.TXT"), std::string(100, 'a') + " " + std::string(25, 'b') + "\n");
}

}  // namespace

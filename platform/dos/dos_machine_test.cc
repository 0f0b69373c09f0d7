// The machine as a whole: clock, packed time stamps, fault injection, free
// space and program end.
#include <fcntl.h>

#include <algorithm>
#include <vector>

#include "platform/dos/dos_test_fixture.h"

namespace {

using DosMachineTest = DosDrivesTest;

// DayOfWeek is not filled in here, so the tests check it only on what DosNow and DosUnpackTime
// give back.
DosDateTime Moment(int year, int month, int day, int hour, int minute, int second, int hundredths) {
  DosDateTime when;
  when.Year = static_cast<uint16_t>(year);
  when.Month = static_cast<uint8_t>(month);
  when.Day = static_cast<uint8_t>(day);
  when.Hour = static_cast<uint8_t>(hour);
  when.Minute = static_cast<uint8_t>(minute);
  when.Second = static_cast<uint8_t>(second);
  when.Hundredths = static_cast<uint8_t>(hundredths);
  return when;
}

// At program start every inherited descriptor past standard error goes,
// except the lines kept, wherever they lie among the others.
TEST(DosInheritedHandles, ClosesAllButTheKeptOnes) {
  struct Case {
    const char* what;
    std::vector<int> kept;  // numbers among 10..19
  } cases[] = {
      {"none kept", {}},
      {"one in the middle", {14}},
      {"several, out of order and twice", {19, 10, 15, 15}},
      {"the last one", {19}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // In a child of its own, which may close what it likes.
    std::vector<int> codes = RunAtOnce(1, [&](int) {
      int null = open("/dev/null", O_RDONLY);
      for (int fd = 10; fd < 20; ++fd) {
        if (dup2(null, fd) != fd) return 100;
      }
      // The call sorts its own copy and closes the gaps. For {19, 10, 15, 15} it closes 3 to 9, 11
      // to 14 and 16 to 18, passes over the second 15, then closes everything from 20 up.
      DosCloseInheritedHandles(c.kept);
      // The range runs past 10..19 on both sides, so descriptors below the first kept one and
      // above the last are checked too.
      for (int fd = 3; fd < 25; ++fd) {
        bool wanted = std::find(c.kept.begin(), c.kept.end(), fd) != c.kept.end();
        // fcntl gives -1 for a closed descriptor. The exit code names the first wrong one, 15 for
        // descriptor 14; 0 stays free for success and 100 for a failed setup.
        if ((fcntl(fd, F_GETFD) != -1) != wanted) return fd + 1;
      }
      return 0;
    });
    EXPECT_EQ(codes, std::vector<int>{0});
  }
}

TEST_F(DosMachineTest, TestClockStandsStillUntilAdvanced) {
  DosSetTestClock(Moment(2025, 12, 31, 23, 59, 59, 95));
  DosDateTime now = DosNow();
  EXPECT_EQ(now.Year, 2025);
  EXPECT_EQ(now.DayOfWeek, 3);  // Wednesday
  EXPECT_EQ(now.Second, 59);
  EXPECT_EQ(now.Hundredths, 95);
  EXPECT_EQ(DosNow().Hundredths, 95);

  // 95 hundredths and 10 more make 105: 5 remain, and the carry runs through every field up to the
  // year.
  DosAdvanceTestClock(0.1);
  now = DosNow();
  EXPECT_EQ(now.Year, 2026);
  EXPECT_EQ(now.Month, 1);
  EXPECT_EQ(now.Day, 1);
  EXPECT_EQ(now.DayOfWeek, 4);
  EXPECT_EQ(now.Hour, 0);
  EXPECT_EQ(now.Second, 0);
  EXPECT_EQ(now.Hundredths, 5);

  DosUseRealClock();
  EXPECT_GE(DosNow().Year, 2024);
}

TEST(DosTime, PacksDateHighAndTimeLow) {
  struct Case {
    DosDateTime when;
    // The high word holds years since 1980, month and day, the low word hours, minutes and half
    // seconds: 2024 is stored as 44, 20 seconds as 10.
    uint32_t packed;
  } cases[] = {
      {Moment(1980, 1, 1, 0, 0, 0, 0), 0x00210000},
      {Moment(2024, 3, 5, 14, 30, 20, 0), (44u << 9 | 3u << 5 | 5u) << 16 | (14u << 11 | 30u << 5 | 10u)},
      {Moment(2107, 12, 31, 23, 59, 58, 0), 0xFF9FBF7D},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.packed);
    EXPECT_EQ(DosPackTime(c.when), c.packed);
    DosDateTime back = DosUnpackTime(c.packed);
    EXPECT_EQ(DosPackTime(back), c.packed);
    EXPECT_EQ(back.Year, c.when.Year);
    // Equal only because each case has an even second; an odd one would lose its last bit in
    // packing.
    EXPECT_EQ(back.Second, c.when.Second);
  }
  EXPECT_EQ(DosUnpackTime(0x00210000).DayOfWeek, 2);  // 1 January 1980 was a Tuesday
  // A year before 1980 does not fit, so the earliest stamp comes out and the time of day is
  // dropped.
  EXPECT_EQ(DosPackTime(Moment(1975, 6, 1, 12, 0, 0, 0)), 0x00210000u);
}

TEST_F(DosMachineTest, FailsTheChosenFileOperationOnce) {
  WriteHost("c/user.ctl", std::string(176 * 2, 'u'));
  DosFile file;
  uint32_t before = DosFileOperationCount();
  // Counted from here: the open is the first operation and passes, the read is the second and
  // fails.
  DosFailFileOperation(2, DosAccessDenied);
  ASSERT_EQ(DosOpenRecords(file, "C:\\USER.CTL", 176), DosOk);
  uint8_t record[176];
  EXPECT_EQ(DosReadRecord(file, record), DosAccessDenied);
  uint32_t position = 99;
  EXPECT_EQ(DosRecordPosition(file, position), DosOk);
  EXPECT_EQ(position, 0u);  // the failed read did not touch the file
  EXPECT_EQ(DosReadRecord(file, record), DosOk);
  EXPECT_EQ(DosClose(file), DosOk);
  // Open, failed read, position, second read and close: a failed operation is counted as well.
  EXPECT_EQ(DosFileOperationCount() - before, 5u);

  // A failed create leaves nothing on the host; folder operations count too.
  DosFailFileOperation(1, DosDiskWriteError);
  EXPECT_EQ(DosCreateText(file, "C:\\NEW.TXT"), DosDiskWriteError);
  EXPECT_FALSE(HostExists("c/NEW.TXT"));
  // Make and find pass as the first and second operations, the folder change fails as the third.
  // The hit clears the setting, so the same change then succeeds.
  DosFailFileOperation(3, DosPathNotFound);
  DosSearch search;
  EXPECT_EQ(DosMakeDir("C:\\A"), DosOk);
  EXPECT_EQ(DosFindFirst("C:\\*.*", DosAttrDirectory, search), DosOk);
  EXPECT_EQ(DosChangeDir("C:\\A"), DosPathNotFound);
  EXPECT_EQ(DosChangeDir("C:\\A"), DosOk);
}

// Exit handlers are plain function pointers and can carry no state, so they record their order
// here; it is cleared before each run.
std::vector<int> HandlerOrder;
void FirstHandler() { HandlerOrder.push_back(1); }
void SecondHandler() { HandlerOrder.push_back(2); }
void EndingHandler() {
  HandlerOrder.push_back(3);
  // With the chain already running, this throws at once instead of starting the chain again; the
  // outer DosEndProgram catches it and takes over the 7.
  DosEndProgram(7);
}

// DosEndProgram leaves by throwing, so -1 would mean that it had returned.
int EndCode() {
  try {
    DosEndProgram(1);
  } catch (const DosProgramEnd& end) {
    return end.ExitCode;
  }
  return -1;
}

TEST_F(DosMachineTest, EndsThroughTheExitHandlersNewestFirst) {
  HandlerOrder.clear();
  DosAddExitHandler(FirstHandler);
  DosAddExitHandler(SecondHandler);
  // The second adding is ignored and the handler keeps its first place, hence 2, 1 below.
  DosAddExitHandler(FirstHandler);  // already in the chain
  DosResetMachine();                // keeps the chain
  EXPECT_EQ(EndCode(), 1);
  EXPECT_EQ(HandlerOrder, (std::vector<int>{2, 1}));

  // A handler that ends the program again changes the code; the rest still run.
  DosAddExitHandler(EndingHandler);
  HandlerOrder.clear();
  EXPECT_EQ(EndCode(), 7);
  EXPECT_EQ(HandlerOrder, (std::vector<int>{3, 2, 1}));

  // A machine reset keeps the chain, so handlers left in it would still run in later tests.
  DosRemoveExitHandler(EndingHandler);
  DosRemoveExitHandler(SecondHandler);
  DosRemoveExitHandler(FirstHandler);
  HandlerOrder.clear();
  EXPECT_EQ(EndCode(), 1);
  EXPECT_TRUE(HandlerOrder.empty());
}

TEST_F(DosMachineTest, ReportsFreeSpace) {
  EXPECT_GT(DosDiskFree(0), 0);
  EXPECT_EQ(DosDiskFree('Q'), -1);
  DosSetTestFreeSpace(12345);
  // The set figure answers for any mapped drive; an unmapped one gives -1 before it is looked at.
  EXPECT_EQ(DosDiskFree('D'), 12345);
  DosResetMachine();
  EXPECT_NE(DosDiskFree('C'), 12345);
  EXPECT_EQ(DosSetShareRetry(25, 2), DosOk);
}

}  // namespace

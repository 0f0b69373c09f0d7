// Record files, text files and the operations on files by name.
#include <sys/time.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>

#include "platform/dos/dos_test_fixture.h"

namespace {

using DosFilesTest = DosDrivesTest;

// Record i is `size` bytes of the letter 'a' + i, so Records(3, 16) is 16 a's, 16 b's and 16 c's,
// and the first byte of a record tells which one was read.
std::string Records(int count, uint32_t size) {
  std::string bytes;
  for (int i = 0; i < count; ++i) bytes.append(size, static_cast<char>('a' + i));
  return bytes;
}

// The first count after an open is the size the open saw; a write or a
// lock by this program counts afresh, so that an append under a lock sees
// what another program added before it.
TEST_F(DosFilesTest, CountsAfreshOnceWrittenOrLocked) {
  WriteHost("c/MESSAGE.CTL", Records(2, 16));
  DosFileMode = DosModeReadWriteDenyNone;
  DosFile file;
  ASSERT_EQ(DosOpenRecords(file, "C:\\MESSAGE.CTL", 16), DosOk);
  uint32_t count = 0;
  EXPECT_EQ(DosRecordCount(file, count), DosOk);
  EXPECT_EQ(count, 2u);
  WriteHost("c/MESSAGE.CTL", Records(3, 16));  // another program grows it
  EXPECT_EQ(DosRecordCount(file, count), DosOk);
  EXPECT_EQ(count, 3u);
  EXPECT_EQ(DosClose(file), DosOk);

  ASSERT_EQ(DosOpenRecords(file, "C:\\MESSAGE.CTL", 16), DosOk);
  WriteHost("c/MESSAGE.CTL", Records(4, 16));
  ASSERT_EQ(DosLockRange(file, 0, 16), DosOk);
  EXPECT_EQ(DosRecordCount(file, count), DosOk);
  EXPECT_EQ(count, 4u);
  ASSERT_EQ(DosUnlockRange(file, 0, 16), DosOk);
  EXPECT_EQ(DosClose(file), DosOk);

  ASSERT_EQ(DosOpenRecords(file, "C:\\MESSAGE.CTL", 16), DosOk);
  uint8_t record[16] = {};
  ASSERT_EQ(DosSeekRecord(file, 4), DosOk);
  ASSERT_EQ(DosWriteRecord(file, record), DosOk);
  EXPECT_EQ(DosRecordCount(file, count), DosOk);
  EXPECT_EQ(count, 5u);
  EXPECT_EQ(DosClose(file), DosOk);
}

// A name that is on the host as written is opened without a lookup; the
// read-only attribute and a folder at the name still refuse it.
TEST_F(DosFilesTest, NameAsWrittenKeepsTheChecks) {
  WriteHost("c/USER.CTL", Records(1, 16));
  std::filesystem::create_directories(C + "/USER.IDX");
  DosFileMode = DosModeReadWriteDenyNone;
  DosFile file;
  EXPECT_EQ(DosOpenRecords(file, "C:\\USER.IDX", 16), DosAccessDenied);
  ASSERT_EQ(DosSetAttributes("C:\\USER.CTL", DosAttrReadOnly), DosOk);
  EXPECT_EQ(DosOpenRecords(file, "C:\\USER.CTL", 16), DosAccessDenied);
  EXPECT_FALSE(DosIsOpen(file));
  DosFileMode = DosModeReadOnly;
  EXPECT_EQ(DosOpenRecords(file, "C:\\USER.IDX", 16), DosAccessDenied);
  ASSERT_EQ(DosOpenRecords(file, "C:\\USER.CTL", 16), DosOk);
  EXPECT_EQ(DosClose(file), DosOk);
  EXPECT_EQ(DosSetAttributes("C:\\USER.CTL", 0), DosOk);
}

TEST_F(DosFilesTest, ReadsWholeRecordsOnly) {
  WriteHost("c/user_msg.ctl", Records(3, 16) + "12345");  // a partial fourth record
  DosFileMode = DosModeReadWriteDenyNone;
  DosFile file;
  ASSERT_EQ(DosOpenRecords(file, "C:\\USER_MSG.CTL", 16), DosOk);
  EXPECT_EQ(file.Name, "C:\\USER_MSG.CTL");
  uint32_t count = 0;
  EXPECT_EQ(DosRecordCount(file, count), DosOk);
  EXPECT_EQ(count, 3u);

  uint8_t record[16];
  ASSERT_EQ(DosSeekRecord(file, 2), DosOk);
  EXPECT_EQ(DosReadRecord(file, record), DosOk);
  EXPECT_EQ(record[0], 'c');
  EXPECT_EQ(DosReadRecord(file, record), DosDiskReadError);  // the short last record
  ASSERT_EQ(DosSeekRecord(file, 7), DosOk);                  // past the end
  EXPECT_EQ(DosReadRecord(file, record), DosDiskReadError);

  uint8_t block[10 * 16];
  uint32_t got = 0;
  EXPECT_EQ(DosSeekRecord(file, 1), DosOk);
  EXPECT_EQ(DosReadRecords(file, block, 10, got), DosOk);
  EXPECT_EQ(got, 2u);
  uint32_t position = 0;
  EXPECT_EQ(DosRecordPosition(file, position), DosOk);
  EXPECT_EQ(position, 3u);

  std::memset(record, 'z', sizeof record);
  EXPECT_EQ(DosSeekRecord(file, 1), DosOk);
  EXPECT_EQ(DosWriteRecord(file, record), DosOk);
  EXPECT_EQ(DosTruncate(file), DosOk);
  EXPECT_EQ(DosClose(file), DosOk);
  EXPECT_EQ(ReadHost("c/user_msg.ctl"), Records(1, 16) + std::string(16, 'z'));
  EXPECT_EQ(DosClose(file), DosFileNotOpen);
  EXPECT_EQ(DosReadRecord(file, record), DosFileNotOpen);
}

TEST_F(DosFilesTest, ReadsAndWritesAtARecordWithoutMovingThePosition) {
  WriteHost("c/msg.ctl", Records(3, 16) + "12345");
  DosFile file;
  ASSERT_EQ(DosOpenRecords(file, "C:\\MSG.CTL", 16), DosOk);
  ASSERT_EQ(DosSeekRecord(file, 1), DosOk);
  uint8_t block[10 * 16];
  uint32_t got = 0;
  EXPECT_EQ(DosReadRecordsAt(file, 2, block, 10, got), DosOk);
  EXPECT_EQ(got, 1u);  // the partial last record is not taken
  EXPECT_EQ(block[0], 'c');
  uint8_t record[16];
  std::memset(record, 'z', sizeof record);
  EXPECT_EQ(DosWriteRecordsAt(file, 0, record, 1), DosOk);
  EXPECT_EQ(DosReadRecord(file, record), DosOk);
  EXPECT_EQ(record[0], 'b');
  EXPECT_EQ(DosClose(file), DosOk);
  EXPECT_EQ(ReadHost("c/msg.ctl"), std::string(16, 'z') + Records(3, 16).substr(16) + "12345");
  EXPECT_EQ(DosWriteRecordsAt(file, 0, record, 1), DosFileNotOpen);
}

TEST_F(DosFilesTest, CreatesRecordFilesAndRefusesWhatDosRefuses) {
  DosFile file;
  ASSERT_EQ(DosCreateRecords(file, "C:\\Norda.Ctl", 6), DosOk);
  uint8_t records[12] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
  EXPECT_EQ(DosWriteRecords(file, records, 2), DosOk);
  EXPECT_EQ(DosClose(file), DosOk);
  EXPECT_EQ(ReadHost("c/Norda.Ctl"), std::string(records, records + 12));

  EXPECT_EQ(DosOpenRecords(file, "C:\\MISSING.CTL", 6), DosFileNotFound);
  EXPECT_EQ(DosOpenRecords(file, "C:\\NOPE\\USER.CTL", 6), DosPathNotFound);
  EXPECT_EQ(DosOpenRecords(file, "E:\\USER.CTL", 6), DosInvalidDrive);
  EXPECT_EQ(DosOpenRecords(file, "C:\\", 6), DosAccessDenied);
  EXPECT_FALSE(DosIsOpen(file));

  // The read-only attribute holds even for a host user who may write anyway.
  EXPECT_EQ(DosSetAttributes("C:\\NORDA.CTL", DosAttrReadOnly), DosOk);
  DosFileMode = DosModeReadWriteDenyNone;
  EXPECT_EQ(DosOpenRecords(file, "C:\\NORDA.CTL", 6), DosAccessDenied);
  EXPECT_EQ(DosDeleteFile("C:\\NORDA.CTL"), DosAccessDenied);
  DosFileMode = DosModeReadOnly;
  ASSERT_EQ(DosOpenRecords(file, "C:\\NORDA.CTL", 6), DosOk);
  EXPECT_EQ(DosWriteRecord(file, records), DosAccessDenied);
  EXPECT_EQ(DosClose(file), DosOk);
  EXPECT_EQ(DosSetAttributes("C:\\NORDA.CTL", 0), DosOk);
  EXPECT_EQ(DosDeleteFile("C:\\NORDA.CTL"), DosOk);
  EXPECT_EQ(DosDeleteFile("C:\\NORDA.CTL"), DosFileNotFound);
}

TEST_F(DosFilesTest, AWriteToAFullDiskIsError101) {
  SetEnv("NORDA_DRIVE_F", "/dev");
  DosResetMachine();
  DosFile file;
  ASSERT_EQ(DosCreateRecords(file, "F:\\FULL", 128), DosOk);
  uint8_t block[128] = {};
  EXPECT_EQ(DosWriteRecord(file, block), DosDiskWriteError);
  EXPECT_EQ(DosClose(file), DosOk);
}

// Every line of a text file read in runs of views, room at a time, each run
// copied before the next is read; the runs end with a count of 0.
std::vector<std::string> LinesInRuns(const std::string& path, size_t room) {
  DosFile file;
  EXPECT_EQ(DosOpenText(file, path), DosOk);
  std::vector<std::string> lines;
  std::vector<std::string_view> run(room);
  size_t count = 0;
  do {
    EXPECT_EQ(DosReadLineViews(file, run.data(), room, count), DosOk);
    EXPECT_LE(count, room);
    lines.insert(lines.end(), run.begin(), run.begin() + static_cast<std::ptrdiff_t>(count));
  } while (count > 0 && lines.size() < 100);
  EXPECT_EQ(DosClose(file), DosOk);
  return lines;
}

TEST_F(DosFilesTest, ReadsTextLinesAsDosDoes) {
  WriteHost("c/text.txt", "one\r\ntwo\nthree\rfour\r\n\r\n" + std::string(300, 'x') +
                              "\r\nlast\x1A" "after the end mark\r\n");
  DosFile file;
  ASSERT_EQ(DosOpenText(file, "C:\\TEXT.TXT"), DosOk);
  const char* expected[] = {"one", "two", "three", "four", ""};
  std::string line;
  for (const char* want : expected) {
    EXPECT_FALSE(DosTextEof(file));
    EXPECT_EQ(DosReadLine(file, line), DosOk);
    EXPECT_EQ(line, want);
  }
  EXPECT_EQ(DosReadLine(file, line), DosOk);
  EXPECT_EQ(line, std::string(255, 'x'));  // the rest of the long line is skipped
  EXPECT_EQ(DosReadLine(file, line), DosOk);
  EXPECT_EQ(line, "last");
  EXPECT_TRUE(DosTextEof(file));
  EXPECT_EQ(DosReadLine(file, line), DosDiskReadError);
  EXPECT_EQ(DosWriteLine(file, "no"), DosFileNotOpenForOutput);

  EXPECT_EQ(DosRewindText(file), DosOk);
  EXPECT_EQ(DosReadLine(file, line), DosOk);
  EXPECT_EQ(line, "one");
  EXPECT_EQ(DosClose(file), DosOk);

  for (size_t room : {1, 3, 64}) {
    SCOPED_TRACE(room);
    std::vector<std::string> all = {"one", "two", "three", "four", "", std::string(255, 'x'), "last"};
    EXPECT_EQ(LinesInRuns("C:\\TEXT.TXT", room), all);
  }

  MakeHostDir("c/FOLDER");  // its exact name: opened on the host, then refused
  EXPECT_EQ(DosOpenText(file, "C:\\FOLDER"), DosAccessDenied);
  EXPECT_FALSE(DosIsOpen(file));
}

// The layer reads ahead 16 KB at a time: lines and their CR LF that run
// across a border come out as they do anywhere else.
TEST_F(DosFilesTest, ReadsTextLinesAcrossItsReads) {
  const size_t border = 16384;
  std::string text = std::string(border - 1, 'a') + "\r\n";     // CR last before the border
  text += std::string(100, 'b') + "\r\r\n";                       // a lone CR, then an empty line
  text += std::string(2 * border - text.size() - 60, 'c') + "\n";
  text += std::string(100, 'd') + "\r\n" + "end";                 // a short line across the second
  WriteHost("c/long.txt", text);
  DosFile file;
  ASSERT_EQ(DosOpenText(file, "C:\\LONG.TXT"), DosOk);
  std::vector<std::string> lines;
  std::string line;
  while (!DosTextEof(file)) {
    ASSERT_EQ(DosReadLine(file, line), DosOk);
    lines.push_back(line);
  }
  EXPECT_EQ(DosClose(file), DosOk);
  std::vector<std::string> expected = {std::string(255, 'a'), std::string(100, 'b'), "",
                                       std::string(255, 'c'), std::string(100, 'd'), "end"};
  EXPECT_EQ(lines, expected);
  for (size_t room : {1, 2, 64}) {
    SCOPED_TRACE(room);
    EXPECT_EQ(LinesInRuns("C:\\LONG.TXT", room), expected);
  }
}

TEST_F(DosFilesTest, WritesAndAppendsText) {
  DosFile file;
  ASSERT_EQ(DosCreateText(file, "C:\\Norda1.Log"), DosOk);
  EXPECT_EQ(DosWriteLine(file, "first"), DosOk);
  EXPECT_EQ(DosWriteText(file, "no end"), DosOk);
  std::string line;
  EXPECT_EQ(DosReadLine(file, line), DosFileNotOpenForInput);
  EXPECT_EQ(DosClose(file), DosOk);
  EXPECT_EQ(ReadHost("c/Norda1.Log"), "first\r\nno end");

  WriteHost("c/gt.log", "old\r\n\x1A");
  ASSERT_EQ(DosAppendText(file, "C:\\GT.LOG"), DosOk);
  EXPECT_EQ(DosWriteLine(file, "new"), DosOk);
  EXPECT_EQ(DosClose(file), DosOk);
  EXPECT_EQ(ReadHost("c/gt.log"), "old\r\nnew\r\n");  // written over the end mark
  EXPECT_EQ(DosAppendText(file, "C:\\NONE.LOG"), DosFileNotFound);
}

TEST_F(DosFilesTest, RenamesWithinADrive) {
  WriteHost("c/a.rep", "x");
  WriteHost("c/b.rep", "y");
  MakeHostDir("c/sub");
  // An existing target is never replaced; A.REP keeps its name and is moved further down.
  EXPECT_EQ(DosRenameFile("C:\\A.REP", "C:\\B.REP"), DosAccessDenied);
  EXPECT_EQ(DosRenameFile("C:\\A.REP", "D:\\A.REP"), DosNotSameDevice);
  EXPECT_EQ(DosRenameFile("C:\\NONE.REP", "C:\\X.REP"), DosFileNotFound);
  EXPECT_EQ(DosRenameFile("C:\\A.REP", "C:\\SUB\\Moved.Rep"), DosOk);
  EXPECT_EQ(ReadHost("c/sub/Moved.Rep"), "x");
  // The target exists here too, but it is the source itself, so the rename is allowed and changes
  // the host name's case.
  EXPECT_EQ(DosRenameFile("C:\\SUB\\MOVED.REP", "C:\\SUB\\MOVED.REP"), DosOk);  // case only
  EXPECT_TRUE(HostExists("c/sub/MOVED.REP"));
  EXPECT_FALSE(HostExists("c/sub/Moved.Rep"));
}

TEST_F(DosFilesTest, GivesSizeAndTimeStamp) {
  WriteHost("c/files.bbs", std::string(1234, 'f'));
  DosDateTime when;
  when.Year = 2024;
  when.Month = 3;
  when.Day = 5;
  when.Hour = 14;
  when.Minute = 30;
  when.Second = 20;
  // struct tm counts years from 1900 and months from 0, so 124 and 2 are March 2024.
  struct tm local = {};
  local.tm_year = 124;
  local.tm_mon = 2;
  local.tm_mday = 5;
  local.tm_hour = 14;
  local.tm_min = 30;
  local.tm_sec = 21;  // the odd second is lost in the packed form
  // With -1, mktime works out itself whether summer time applies, so the test holds in any time
  // zone.
  local.tm_isdst = -1;
  struct timeval times[2] = {{mktime(&local), 0}, {mktime(&local), 0}};
  ASSERT_EQ(utimes((C + "/files.bbs").c_str(), times), 0);

  uint32_t bytes = 0;
  uint32_t stamp = 0;
  EXPECT_EQ(DosFileSize("C:\\FILES.BBS", bytes), DosOk);
  EXPECT_EQ(bytes, 1234u);
  EXPECT_EQ(DosFileTime("C:\\FILES.BBS", stamp), DosOk);
  EXPECT_EQ(stamp, DosPackTime(when));
  EXPECT_EQ(DosFileSize("C:\\NONE.BBS", bytes), DosFileNotFound);
}

TEST_F(DosFilesTest, RecordLocksExcludeOtherOpensUntilUnlockedOrClosed) {
  WriteHost("c/norda.ctl", Records(2, 16));
  DosFileMode = DosModeReadWriteDenyNone;
  EXPECT_EQ(DosSetShareRetry(0, 1), DosOk);  // a held range answers at once
  DosFile first, second;
  ASSERT_EQ(DosOpenRecords(first, "C:\\NORDA.CTL", 16), DosOk);
  ASSERT_EQ(DosOpenRecords(second, "C:\\NORDA.CTL", 16), DosOk);

  EXPECT_EQ(DosLockRange(first, 16, 16), DosOk);
  EXPECT_EQ(DosLockRange(second, 20, 4), DosLockViolation);  // overlaps
  EXPECT_EQ(DosLockRange(second, 0, 16), DosOk);             // beside it
  EXPECT_EQ(DosLockRange(second, 1000, 16), DosOk);          // past the end

  uint8_t record[16];
  ASSERT_EQ(DosSeekRecord(second, 1), DosOk);
  EXPECT_EQ(DosReadRecord(second, record), DosOk);  // advisory: reading goes on

  EXPECT_EQ(DosUnlockRange(first, 16, 16), DosOk);
  EXPECT_EQ(DosLockRange(second, 16, 16), DosOk);
  EXPECT_EQ(DosLockRange(first, 16, 1), DosLockViolation);
  ASSERT_EQ(DosClose(second), DosOk);  // closing gives every range back
  EXPECT_EQ(DosLockRange(first, 16, 1), DosOk);
  ASSERT_EQ(DosClose(first), DosOk);
  EXPECT_EQ(DosLockRange(first, 0, 1), DosInvalidHandle);
}

TEST_F(DosFilesTest, AHeldLockIsTriedAgainAsTheSharingRetrySays) {
  WriteHost("c/norda.ctl", Records(1, 16));
  DosFileMode = DosModeReadWriteDenyNone;
  DosFile holder, waiter;
  ASSERT_EQ(DosOpenRecords(holder, "C:\\NORDA.CTL", 16), DosOk);
  ASSERT_EQ(DosOpenRecords(waiter, "C:\\NORDA.CTL", 16), DosOk);
  ASSERT_EQ(DosLockRange(holder, 0, 16), DosOk);
  pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {  // another door lets go after 100 ms
    usleep(100000);
    _exit(DosUnlockRange(holder, 0, 16) == DosOk ? 0 : 1);
  }
  EXPECT_EQ(DosSetShareRetry(25, 2), DosOk);  // up to a second
  EXPECT_EQ(DosLockRange(waiter, 0, 16), DosOk);
  int status = 0;
  waitpid(child, &status, 0);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  EXPECT_EQ(DosSetShareRetry(1, 1), DosOk);
  EXPECT_EQ(DosLockRange(holder, 0, 1), DosLockViolation);  // the waiter holds it now
}

}  // namespace

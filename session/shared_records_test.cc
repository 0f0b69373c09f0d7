// Taking records of a shared file: several door processes at once never
// take the same record, and a lock kept by another door ends the door.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <map>
#include <set>

#include "session/fatal.h"
#include "session/session_test_support.h"
#include "session/shared_records.h"

namespace {

using SharedRecordsTest = DoorFolderTest;

constexpr uint32_t RecordSize = 16;
constexpr uint8_t FreeMark = 'F';

// Reuses the first free record, else adds one at the end, as the door's
// settings and membership files do; the record is the door's number and
// its turn.
uint32_t TakeOne(DosFile& file, int door, int turn) {
  uint8_t record[RecordSize] = {};
  return TakeNewRecord(file, record, [door, turn](DosFile& shared, uint8_t* into) {
    uint32_t count = 0;
    CheckIo(DosRecordCount(shared, count));
    uint32_t chosen = count;
    uint8_t seen[RecordSize];
    for (uint32_t recordNo = 0; recordNo < count && chosen == count; ++recordNo) {
      CheckIo(DosSeekRecord(shared, recordNo));
      CheckIo(DosReadRecord(shared, seen));
      if (seen[0] == FreeMark) chosen = recordNo;
    }
    std::fill(into, into + RecordSize, static_cast<uint8_t>('a' + door));
    into[0] = static_cast<uint8_t>(door);
    into[1] = static_cast<uint8_t>(turn);
    return chosen;
  });
}

// A door process: takes its records one after the other; 0 when all went well.
int RunDoor(int door, int turns) {
  try {
    DosFileMode = DosModeReadWriteDenyNone;
    if (DosSetShareRetry(25, 2) != DosOk) return 2;
    DosFile file;
    if (DosOpenRecords(file, "C:\\GT\\SHARED.CTL", RecordSize) != DosOk) return 2;
    for (int turn = 0; turn < turns; ++turn) TakeOne(file, door, turn);
    return DosClose(file) == DosOk ? 0 : 2;
  } catch (const DosProgramEnd&) {
    return 1;
  }
}

TEST_F(SharedRecordsTest, DoorsAddingAtOnceEachGetRecordsOfTheirOwn) {
  constexpr int Doors = 8;
  constexpr int Turns = 40;
  constexpr int FreeRecords = 5;
  // Records 1..5 are free for reuse between records in use.
  std::string file;
  for (int recordNo = 0; recordNo < 2 * FreeRecords + 1; ++recordNo)
    file += std::string(RecordSize, recordNo % 2 == 1 ? FreeMark : 'x');
  WriteFile("GT/SHARED.CTL", file);

  std::vector<pid_t> doors;
  for (int door = 0; door < Doors; ++door) {
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) _exit(RunDoor(door, Turns));
    doors.push_back(child);
  }
  for (pid_t child : doors) {
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  }

  std::string after = ReadFile("GT/SHARED.CTL");
  ASSERT_EQ(after.size(), file.size() + (Doors * Turns - FreeRecords) * RecordSize);
  std::map<int, std::set<int>> turnsOf;
  for (size_t at = 0; at < after.size(); at += RecordSize) {
    std::string record = after.substr(at, RecordSize);
    if (record == std::string(RecordSize, 'x')) continue;
    int door = record[0];
    ASSERT_TRUE(door >= 0 && door < Doors) << "record " << at / RecordSize;
    EXPECT_EQ(record.substr(2), std::string(RecordSize - 2, static_cast<char>('a' + door)))
        << "a whole record of one door";
    EXPECT_TRUE(turnsOf[door].insert(record[1]).second) << "door " << door << " twice";
  }
  for (int door = 0; door < Doors; ++door) EXPECT_EQ(turnsOf[door].size(), size_t(Turns)) << door;
}

TEST_F(SharedRecordsTest, ALockAnotherDoorKeepsEndsTheDoorWhenTheRetriesRunOut) {
  WriteFile("GT/SHARED.CTL", std::string(RecordSize, 'x'));
  DosFileMode = DosModeReadWriteDenyNone;
  DosFile holder, file;
  ASSERT_EQ(DosOpenRecords(holder, "C:\\GT\\SHARED.CTL", RecordSize), DosOk);
  ASSERT_EQ(DosOpenRecords(file, "C:\\GT\\SHARED.CTL", RecordSize), DosOk);
  LockNewRecords(holder);
  EXPECT_EQ(DosSetShareRetry(2, 1), DosOk);
  bool chosen = false;
  std::string log = ExpectDoorEnds([&] {
    uint8_t record[RecordSize] = {};
    TakeNewRecord(file, record, [&](DosFile&, uint8_t*) {
      chosen = true;
      return 1u;
    });
  });
  EXPECT_FALSE(chosen);
  EXPECT_NE(log.find("fatal error: i/o [33] file [C:\\GT\\SHARED.CTL]"), std::string::npos) << log;
  EXPECT_EQ(ReadFile("GT/SHARED.CTL"), std::string(RecordSize, 'x'));
  EXPECT_EQ(DosClose(holder), DosOk);
  EXPECT_EQ(DosClose(file), DosOk);
}

}  // namespace

// Record layouts of the user store and the probe sequence of hashed indexes.
#include <gtest/gtest.h>

#include <vector>

#include "session/door_session.h"
#include "session/session_test_support.h"
#include "store/hash_index.h"
#include "store/user_msg.h"
#include "store/user_record.h"
#include "store/user_settings.h"

TEST(ProbeSequence, VisitsSlotsInTheHostOrder) {
  // h = 0x1234 over 11 records: 10 slots, start 0x1234 % 10 = 0, step 0x12 % 10 = 8.
  ProbeWalk walk;
  // StartProbe already places the walk on its first slot, so that slot is recorded before
  // NextProbe is called.
  ASSERT_TRUE(StartProbe(0x1234, 11, walk));
  std::vector<int> slots{walk.Slot};
  while (NextProbe(walk)) slots.push_back(walk.Slot);
  // Step 8 and 10 slots share the factor 2, so the walk reaches only the even slots and goes round
  // them twice. It ends because ten visits were counted, not because it came back to slot 0.
  EXPECT_EQ(slots, (std::vector<int>{0, 8, 6, 4, 2, 0, 8, 6, 4, 2}));
}

TEST(ProbeSequence, StepZeroBecomesOneAndTinyIndexesHaveNoSlot) {
  ProbeWalk walk;
  // Four records give 3 slots: the start is 5 % 3 = 2, and a step of 1 wraps to (2 + 1) % 3 = 0.
  ASSERT_TRUE(StartProbe(0x0005, 4, walk));  // step (0 / 256) % 3 = 0 -> 1
  EXPECT_EQ(walk.Slot, 2);
  ASSERT_TRUE(NextProbe(walk));
  EXPECT_EQ(walk.Slot, 0);
  // One record is only the header. The early return also keeps the modulo from dividing by zero
  // slots.
  EXPECT_FALSE(StartProbe(1, 1, walk));
  EXPECT_FALSE(StartProbe(1, 0, walk));
}

TEST(ProbeSequence, IndexLargerThanSixteenBitRecordsIsSearchedOverItsFirst65535Slots) {
  // 65537 records would make N - 1 wrap to 0 (a division by zero) and
  // 65538 to a single slot.
  for (uint32_t records : {65536u, 65537u, 65538u, 400000u}) {
    SCOPED_TRACE(records);
    ProbeWalk walk;
    ASSERT_TRUE(StartProbe(31371, records, walk));
    // Every count here is cut to 65536 records, hence 65535 slots. The hash is smaller than that,
    // so the modulo leaves the start at 31371 and the step at 31371 / 256 = 122.
    EXPECT_EQ(walk.SlotCount, 65535);
    EXPECT_EQ(walk.Slot, 31371);
    EXPECT_EQ(walk.Step, 122);
  }
}

TEST(ScanFlags, TwoBitsPerConferenceLowerBitWeighsTwo) {
  UserSettings settings;
  settings.ScanFlagBits.fill(0);
  SetScanFlag(settings, 5, ScanFlag::You);        // byte 1, bits 2..3: upper bit set
  EXPECT_EQ(settings.ScanFlagBits[1], 0x08);
  SetScanFlag(settings, 5, ScanFlag::YouAndAll);  // lower bit set
  // The whole byte is compared, so this also proves that the upper bit from the previous call was
  // cleared.
  EXPECT_EQ(settings.ScanFlagBits[1], 0x04);
  SetScanFlag(settings, 509, ScanFlag::All);
  EXPECT_EQ(GetScanFlag(settings, 509), ScanFlag::All);
  EXPECT_EQ(GetScanFlag(settings, 5), ScanFlag::YouAndAll);
  // Conference 4 shares byte 1 with conference 5, so this shows that setting one leaves its
  // neighbour's bits alone.
  EXPECT_EQ(GetScanFlag(settings, 4), ScanFlag::Not);
}

TEST(SettingsRecord, GoldenOffsetsAndRoundTrip) {
  UserSettings settings;
  settings.UserKey = "JOHN DOE";
  settings.LastCall = "12-1509:05";
  settings.MaxPacketKb = 0x1234;
  settings.LastScanTime = 0xA1B2C3D4;
  settings.OwnMessages = 1;
  settings.Raw[80] = 0x5A;  // a reserved byte is kept as read
  uint8_t bytes[SettingsRecordSize];
  EncodeSettings(settings, bytes);
  EXPECT_EQ(bytes[0], 26);
  EXPECT_EQ(bytes[1], 8);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(bytes + 2), 8), "JOHN DOE");
  EXPECT_EQ(bytes[32], 10);
  // Numbers are stored low byte first: 0x1234 becomes 0x34, 0x12.
  EXPECT_EQ(bytes[48], 0x34);
  EXPECT_EQ(bytes[49], 0x12);
  EXPECT_EQ(bytes[60], 0xD4);
  EXPECT_EQ(bytes[63], 0xA1);
  EXPECT_EQ(bytes[71], 1);
  EXPECT_EQ(bytes[80], 0x5A);
  UserSettings back;
  DecodeSettings(bytes, back);
  uint8_t again[SettingsRecordSize];
  EncodeSettings(back, again);
  // Comparing encoded bytes covers the reserved ones as well as the named fields.
  EXPECT_EQ(std::vector<uint8_t>(bytes, bytes + SettingsRecordSize),
            std::vector<uint8_t>(again, again + SettingsRecordSize));
}

TEST(SettingsRecord, CountedTextsKeepTheBytesAfterThemUntilChanged) {
  // A record written by another program may hold old characters after the
  // name's length; writing the record back leaves them alone.
  uint8_t bytes[SettingsRecordSize] = {};
  const char key[] = "\x08JOHN DOE\x5A\x5A";
  std::copy(key, key + 11, bytes + 1);
  // The literal is split because a hex escape takes every hex digit that follows, so the 1 of the
  // date would join \x05.
  const char lastCall[] = "\x05" "12-15junk!";
  std::copy(lastCall, lastCall + 11, bytes + 32);
  UserSettings settings;
  DecodeSettings(bytes, settings);
  EXPECT_EQ(settings.UserKey, "JOHN DOE");
  EXPECT_EQ(settings.LastCall, "12-15");
  // Changing an unrelated field must not make the encoder rewrite the two texts.
  settings.Online = 0;
  uint8_t out[SettingsRecordSize];
  EncodeSettings(settings, out);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(out + 1), 11), std::string(key, 11));
  EXPECT_EQ(std::string(reinterpret_cast<char*>(out + 32), 11), std::string(lastCall, 11));

  settings.UserKey = "JO";
  settings.LastCall = "12-2005:02";
  EncodeSettings(settings, out);
  // A changed, shorter name clears the old characters after it. The explicit length 11 is needed
  // because the expected text contains zero bytes.
  EXPECT_EQ(std::string(reinterpret_cast<char*>(out + 1), 11), std::string("\x02JO\0\0\0\0\0\0\0\0", 11));
  EXPECT_EQ(std::string(reinterpret_cast<char*>(out + 32), 11), "\x0a" "12-2005:02");
}

TEST(UserRecord, DecodesFieldsAndKeepsForeignBytes) {
  uint8_t bytes[UserRecordSize];
  // Each byte starts as its own offset, so a field read from the wrong place shows up in its
  // value.
  for (size_t i = 0; i < UserRecordSize; ++i) bytes[i] = static_cast<uint8_t>(i);
  const char name[] = "JOHN DOE";
  // Nine bytes take in the terminating zero, which ends the name; the filler after it must survive
  // encoding.
  std::copy(name, name + 9, bytes + 1);
  bytes[134] = 'C';
  UserRecord record;
  DecodeUserRecord(bytes, record);
  EXPECT_EQ(record.Name, "JOHN DOE");
  EXPECT_EQ(record.Level, 'C');
  EXPECT_EQ(record.UserNumber, 150u | 151u << 8 | 152u << 16 | 153u << 24);
  record.DownloadFiles = 7;
  uint8_t out[UserRecordSize];
  EncodeUserRecord(record, out);
  EXPECT_EQ(out[148], 7);
  EXPECT_EQ(out[149], 0);
  // The input is patched only where DownloadFiles lies, so the comparison fails if encoding
  // disturbs any other byte.
  bytes[148] = 7;
  bytes[149] = 0;
  EXPECT_EQ(std::vector<uint8_t>(bytes, bytes + UserRecordSize), std::vector<uint8_t>(out, out + UserRecordSize));
}

using FindUserTest = DoorFolderTest;

TEST_F(FindUserTest, SlotPastTheEndOfUserCtlNamesUserCtl) {
  // One slot (31371 mod 1 = 0) for JOHN DOE, naming record 9 of a
  // one-record USER.CTL.
  std::string index(12, '\0');
  // Slot 0 is record 1, at bytes 6 to 11: its hash is at 8 and its record number at 10.
  index[8] = static_cast<char>(31371 & 0xFF);
  index[9] = static_cast<char>(31371 >> 8);
  index[10] = 9;
  WriteFile("GT/USER.IDX", index);
  WriteFile("GT/USER.CTL", std::string(UserRecordSize, '\0'));
  Session.UserName = "John Doe";
  std::string log = ExpectDoorEnds([] { FindUser(); });
  EXPECT_NE(log.find("fatal error: i/o [100] file [C:\\GT\\USER.CTL]"), std::string::npos) << log;
}

using SettingsFileTest = DoorFolderTest;

// Only a NORDA.CTL that is not there may be made: a look at it that fails
// must not empty the other callers' settings.
TEST_F(SettingsFileTest, FailedLookIsFatalAndKeepsTheFile) {
  std::string file(2 * SettingsRecordSize, '\0');
  EncodeSettings(DefaultSettings(SettingsRevision), reinterpret_cast<uint8_t*>(file.data()));
  EncodeSettings(DefaultSettings("MARY ROE"), reinterpret_cast<uint8_t*>(file.data()) + SettingsRecordSize);
  WriteFile("GT/NORDA.CTL", file);
  Session.UserKey = "JOHN DOE";
  // Set after the file is in place, so that the failure meets LoadSettings.
  DosFailFileOperation(1, DosAccessDenied);
  std::string log = ExpectDoorEnds([] { LoadSettings(); });
  EXPECT_NE(log.find("fatal error: i/o [5] file [C:\\GT\\NORDA.CTL]"), std::string::npos) << log;
  EXPECT_EQ(ReadFile("GT/NORDA.CTL"), file);
}

// Leaving the door: the caller's settings record marked offline.
#include <gtest/gtest.h>

#include <filesystem>

#include "door/leave.h"
#include "session/door_session.h"
#include "session/session_test_support.h"
#include "store/user_settings.h"

using LeaveTest = DoorFolderTest;

TEST_F(LeaveTest, SettingsRecordIsMarkedOfflineAndAMissingFileIsPassedOver) {
  uint8_t record[SettingsRecordSize];
  Settings = DefaultSettings("JOHN DOE");
  EncodeSettings(Settings, record);
  std::string file(reinterpret_cast<char*>(record), SettingsRecordSize);
  WriteFile("GT/NORDA.CTL", file + file);
  Session.SettingsRecordNo = 1;
  std::string log = ExpectDoorEnds([] { LeaveDoor("Q"); });
  EXPECT_EQ(ReadFile("GT/NORDA.CTL")[SettingsRecordSize + SettingsLayout::Online], 0);
  EXPECT_EQ(ReadFile("GT/NORDA.CTL")[SettingsLayout::Online], 1) << "record 0 untouched";
  EXPECT_NE(log.find("Q)uit"), std::string::npos);

  // NORDA.CTL gone while the caller was on: leaving goes on without a
  // fatal error.
  ResetLeaveState();
  std::filesystem::remove(Root + "/GT/NORDA.CTL");
  log = ExpectDoorEnds([] { LeaveDoor("Q"); });
  EXPECT_EQ(log.find("fatal error"), std::string::npos) << log;
  EXPECT_NE(log.find("Q)uit", log.find("Q)uit") + 1), std::string::npos) << "the second leave logs its farewell";
}

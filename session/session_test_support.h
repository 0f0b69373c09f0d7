// In-process fixtures for the session's unit tests: a temporary folder as
// drive C:, with fresh session records.
#pragma once

#include <gtest/gtest.h>

#include <string>

class DoorFolderTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;
  // Writes a file below the drive's folder ("GT/GTUSER.BBS").
  void WriteFile(const std::string& relative, const std::string& bytes);
  std::string ReadFile(const std::string& relative);
  // Runs code that must end the door; returns the activity log's text.
  template <typename Code>
  std::string ExpectDoorEnds(Code code);

  std::string Root;  // host folder of drive C:
};

#include "platform/dos/dos.h"

template <typename Code>
std::string DoorFolderTest::ExpectDoorEnds(Code code) {
  bool ended = false;
  try {
    code();
  } catch (const DosProgramEnd&) {
    ended = true;
  }
  EXPECT_TRUE(ended);
  return ReadFile("GT/NORDA0.LOG");
}

// Test helpers for the stand-ins: a drive C: in a fresh temporary folder,
// files in and out, and running a built stand-in as the door would.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "dosbin/crc32.h"

// Gives each test its own drive C: (NORDA_DRIVE_C) and removes it after.
class StandinTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;
  // Host path of a folder or file below the drive's root ("" for the root).
  std::string HostPath(const std::string& relative) const;
  std::string Root;
};

// Runs build/dosbin/<program> with the arguments in folder. Returns its exit
// code, or -1 when it was still running after limitSeconds (it is killed).
int RunStandin(const std::string& program, const std::vector<std::string>& args,
               const std::string& folder, double limitSeconds = 60);

std::string ReadBytes(const std::string& path);
void WriteBytes(const std::string& path, const std::string& bytes);
// Bytes that do not compress and differ from seed to seed.
std::string RandomBytes(size_t count, uint32_t seed);
// Names in a folder (without "." and ".."), sorted.
std::vector<std::string> FolderEntries(const std::string& folder);
void MakeFolder(const std::string& path);
void AppendU16(std::string& bytes, uint16_t value);
void AppendU32(std::string& bytes, uint32_t value);

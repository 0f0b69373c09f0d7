// A fresh DOS machine for a test: drives C: and D: mapped to new folders
// under a temporary folder, every other drive unmapped, and the host's
// environment and directory put back afterwards.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <optional>
#include <string>

#include "platform/dos/dos.h"

class DosDrivesTest : public ::testing::Test {
 protected:
  std::string Root;  // the temporary folder
  std::string C;     // host folder of C:
  std::string D;     // host folder of D:

  void SetUp() override {
    char pattern[] = "/tmp/norda_dos_XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    Root = pattern;
    C = Root + "/c";
    D = Root + "/d";
    std::filesystem::create_directories(C);
    std::filesystem::create_directories(D);
    StartDir = std::filesystem::current_path();
    for (char drive = 'A'; drive <= 'Z'; ++drive) {
      SetEnv(std::string("NORDA_DRIVE_") + drive, std::nullopt);
    }
    SetEnv("NORDA_DRIVE_C", C);
    SetEnv("NORDA_DRIVE_D", D);
    DosResetMachine();
  }

  void TearDown() override {
    std::filesystem::current_path(StartDir);
    for (const auto& [name, value] : SavedEnv) {
      if (value) {
        setenv(name.c_str(), value->c_str(), 1);
      } else {
        unsetenv(name.c_str());
      }
    }
    std::error_code ignored;
    std::filesystem::remove_all(Root, ignored);
    DosResetMachine();
  }

  // Sets (or with nullopt removes) an environment variable until the end
  // of the test.
  void SetEnv(const std::string& name, const std::optional<std::string>& value) {
    if (!SavedEnv.count(name)) {
      const char* old = getenv(name.c_str());
      SavedEnv[name] = old ? std::optional<std::string>(old) : std::nullopt;
    }
    if (value) {
      setenv(name.c_str(), value->c_str(), 1);
    } else {
      unsetenv(name.c_str());
    }
  }

  // Writes a host file below Root, making its folders.
  void WriteHost(const std::string& relative, const std::string& bytes) {
    std::filesystem::path path = Root + "/" + relative;
    std::filesystem::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << bytes;
  }

  std::string ReadHost(const std::string& relative) {
    std::ifstream in(Root + "/" + relative, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }

  bool HostExists(const std::string& relative) {
    return std::filesystem::exists(Root + "/" + relative);
  }

  void MakeHostDir(const std::string& relative) {
    std::filesystem::create_directories(Root + "/" + relative);
  }

 private:
  std::filesystem::path StartDir;
  std::map<std::string, std::optional<std::string>> SavedEnv;
};

// A fresh DOS machine for a test: drives C: and D: mapped to new folders
// under a temporary folder, every other drive unmapped, and the host's
// environment and directory put back afterwards.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <optional>
#include <string>
#include <vector>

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

// Runs body(0) to body(count - 1), each in a child process of its own, all
// let go at one moment once every child is there, as programs on several
// nodes meeting at one file. Gives each child's exit code, body's result
// (-1 for a child that did not exit).
inline std::vector<int> RunAtOnce(int count, const std::function<int(int)>& body) {
  int gate[2];
  if (pipe(gate) != 0) return {};
  std::vector<pid_t> children;
  for (int i = 0; i < count; ++i) {
    pid_t child = fork();
    if (child == 0) {
      close(gate[1]);
      char ignored;
      (void)!read(gate[0], &ignored, 1);  // returns when the parent closes the gate
      _exit(body(i));
    }
    if (child > 0) children.push_back(child);
  }
  close(gate[0]);
  close(gate[1]);
  std::vector<int> codes;
  for (pid_t child : children) {
    int status = 0;
    waitpid(child, &status, 0);
    codes.push_back(WIFEXITED(status) ? WEXITSTATUS(status) : -1);
  }
  return codes;
}

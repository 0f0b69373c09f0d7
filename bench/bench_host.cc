// Making the benchmarks' host with gthost.
#include "bench/bench_host.h"

#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>

#include "door/startup.h"
#include "platform/dos/dos.h"
#include "platform/keyboard/keyboard.h"

bool MakeBenchHost(const std::string& root, int messages, const std::string& options) {
  std::string command = std::string(NORDA_BUILD_DIR) + "/gthost make " + root + " --big " +
                        std::to_string(messages) + " " + options + " --dosbin " + NORDA_BUILD_DIR + "/dosbin";
  FILE* out = popen(command.c_str(), "r");
  if (out == nullptr) return false;
  char line[4096];
  while (fgets(line, sizeof line, out) != nullptr) {
    std::string text(line);
    if (text.rfind("export ", 0) != 0) continue;
    size_t equals = text.find('=');
    std::string value = text.substr(equals + 2);
    value = value.substr(0, value.rfind('\''));
    setenv(text.substr(7, equals - 7).c_str(), value.c_str(), 1);
  }
  return pclose(out) == 0;
}

bool ReadyPrepackDownload(const std::string& root) {
  std::error_code failed;
  std::filesystem::create_directories(root + "/OUT", failed);
  if (failed || chdir(root.c_str()) != 0) return false;
  DosResetMachine();
  KeyboardUseTestInput();
  KeyboardEndInput();
  CommandLine.Parameters = {"-", "C:", "XXD-JOHN", "DOE", "C:\\OUT"};
  return true;
}

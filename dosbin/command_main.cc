// COMMAND.COM: "/c copy SOURCE DESTINATION" copies through the drive map;
// "/c PROGRAM ARGS" runs a program with those arguments; no arguments starts
// the user's shell ($SHELL, else /bin/sh) for the sysop.
#include <cctype>
#include <cstdlib>
#include <string>
#include <unistd.h>
#include <vector>

#include "dosbin/dos_copy.h"
#include "dosbin/standin_log.h"
#include "platform/dos/dos.h"

namespace {

std::string Upper(std::string word) {
  for (char& c : word) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return word;
}

[[noreturn]] void RunProgram(std::vector<std::string> words) {
  // A program named by a DOS path is found through the drive map.
  if (words[0].find_first_of("\\:") != std::string::npos) {
    std::string host;
    if (DosToHostPath(words[0], host) == DosOk) words[0] = host;
  }
  std::vector<char*> argv;
  for (std::string& word : words) argv.push_back(word.data());
  argv.push_back(nullptr);
  execvp(argv[0], argv.data());
  Say("Bad command or file name");
  _exit(1);
}

[[noreturn]] void RunShell() {
  const char* shell = getenv("SHELL");
  std::string program = shell != nullptr && *shell != '\0' ? shell : "/bin/sh";
  execl(program.c_str(), program.c_str(), static_cast<char*>(nullptr));
  execl("/bin/sh", "/bin/sh", static_cast<char*>(nullptr));
  Say("Bad command or file name");
  _exit(1);
}

}  // namespace

int main(int argc, char** argv) {
  LogCommandLine("COMMAND.COM", argc, argv);
  std::vector<std::string> args(argv + 1, argv + argc);
  if (args.empty()) RunShell();
  if (Upper(args[0]) != "/C") {
    Say("usage: COMMAND [/c command]");
    return 1;
  }
  std::vector<std::string> words(args.begin() + 1, args.end());
  if (words.empty()) return 0;
  if (Upper(words[0]) == "COPY") {
    if (words.size() < 2 || words.size() > 3) {
      Say("Required parameter missing");
      return 1;
    }
    return DosCopy(words[1], words.size() == 3 ? words[2] : "");
  }
  RunProgram(words);
}

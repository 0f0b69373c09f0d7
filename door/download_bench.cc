// The whole download path on a generated host, timed step by step: the
// packet build, the archiver, the local copy. Prints the figures; not a test.
//
//   download_bench [MESSAGES] [Z|A|L]
//
// Runs a prepack download ("- C: XXD-JOHN DOE C:\OUT") in this process on a
// host made by gthost with one board of MESSAGES generated messages.
#include <stdlib.h>
#include <sys/resource.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "door/bench_host.h"
#include "door/startup.h"
#include "external/exec_swap.h"
#include "external/protocols.h"
#include "external/run_external.h"
#include "platform/dos/dos.h"
#include "platform/keyboard/keyboard.h"
#include "menus/download.h"
#include "qwk/download.h"
#include "store/user_settings.h"

namespace fs = std::filesystem;

namespace {

// The host, with the caller's pointer of the big board at its start.
bool MakeHost(const std::string& root, int messages) {
  if (!MakeBenchHost(root, messages)) return false;
  // The sample has the caller nearly up to date on the big board: from the start.
  std::string member = std::string(NORDA_BUILD_DIR) + "/gthost member " + root +
                       " \"JOHN DOE\" BIG --lastread 0 > /dev/null";
  return system(member.c_str()) == 0;
}

// The sample's per-conference and per-packet limits raised so the whole
// board goes in (the limits scale by connect speed / 2400: 6 at 14400).
void RaiseLimits(const std::string& root) {
  std::string name = root + "/GT/NORDA.CNF";
  std::ifstream in(name, std::ios::binary);
  std::string text((std::istreambuf_iterator<char>(in)), {});
  for (const char* key : {"MA=", "MP="}) {
    size_t at = text.find(std::string("\n") + key);
    if (at == std::string::npos) continue;
    size_t end = text.find_first_of(" \r\n", at + 4);
    text.replace(at + 4, end - at - 4, "10000");
  }
  std::ofstream(name, std::ios::binary) << text;
}

// JOHN DOE's settings with limits that let the whole board in.
void WriteSettings(const std::string& root, char compression) {
  std::string file(2 * SettingsRecordSize, '\0');
  UserSettings john = DefaultSettings("JOHN DOE");
  john.Compression = compression;
  john.Online = 0;
  john.MaxPacketKb = 65535;
  john.MaxPerConference = 65535;
  john.MaxPerPacket = 65535;
  EncodeSettings(DefaultSettings(SettingsRevision), reinterpret_cast<uint8_t*>(file.data()));
  EncodeSettings(john, reinterpret_cast<uint8_t*>(file.data()) + SettingsRecordSize);
  std::ofstream(root + "/GT/LINES/NORDA.CTL", std::ios::binary) << file;
}

double Since(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

}  // namespace

int main(int argc, char** argv) {
  int messages = argc > 1 ? atoi(argv[1]) : 20000;
  char compression = argc > 2 ? argv[2][0] : 'Z';
  char pattern[] = "/tmp/norda_bench_XXXXXX";
  if (mkdtemp(pattern) == nullptr) return 1;
  std::string root = pattern;
  if (!MakeHost(root, messages)) {
    fprintf(stderr, "download_bench: gthost make failed\n");
    return 1;
  }
  RaiseLimits(root);
  WriteSettings(root, compression);
  fs::create_directories(root + "/OUT");
  if (chdir(root.c_str()) != 0) return 1;
  DosResetMachine();
  KeyboardUseTestInput();
  KeyboardEndInput();
  CommandLine.Parameters = {"-", "C:", "XXD-JOHN", "DOE", "C:\\OUT"};

  double startUp = 0, whole = 0;
  try {
    auto start = std::chrono::steady_clock::now();
    StartDoor();
    StartSwapping();
    startUp = Since(start);
    start = std::chrono::steady_clock::now();
    try {
      Download();
    } catch (const DosProgramEnd&) {
    }
    whole = Since(start);
  } catch (const DosProgramEnd& end) {
    fprintf(stderr, "download_bench: the door ended early (exit %d)\n", end.ExitCode);
    return 1;
  }

  double compress = Transfers.LastCompressSeconds;
  double copy = ChildRun.LastRunSeconds;
  double build = whole - compress - copy;
  std::string packet = root + "/OUT/NORDATST.QWK";
  uintmax_t packetBytes = fs::exists(packet) ? fs::file_size(packet) : 0;
  struct rusage usage;
  getrusage(RUSAGE_SELF, &usage);
  printf("download path, %d generated messages, format %c\n", messages, compression);
  printf("  start-up         %8.3f s\n", startUp);
  printf("  build            %8.3f s  %5.1f %%\n", build, 100 * build / whole);
  printf("  compress         %8.3f s  %5.1f %%\n", compress, 100 * compress / whole);
  printf("  local copy       %8.3f s  %5.1f %%\n", copy, 100 * copy / whole);
  printf("  whole download   %8.3f s\n", whole);
  printf("  messages packed  %8u\n", Build.PacketMessageCount);
  printf("  packet           %8ju bytes\n", packetBytes);
  printf("  peak resident    %8ld KB\n", usage.ru_maxrss);
  std::error_code ignored;
  fs::remove_all(root, ignored);
  return packetBytes > 0 ? 0 : 1;
}

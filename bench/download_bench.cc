// The whole download path on a generated host, timed step by step: the
// start-up, the packet build, the archiver, the local copy (the outside
// programs timed at the door's DosExec, bench/outside_programs.h), with the
// door's own system calls per message, beside `zip -9` of the packet's
// members alone in the same run. Prints the figures; not a test.
//
// Runs a prepack download ("- C: XXD-JOHN DOE C:\OUT") in this process on a
// host made by gthost with one board of MESSAGES generated messages.
#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "bench/bench_figures.h"
#include "bench/bench_host.h"
#include "bench/outside_programs.h"
#include "door/startup.h"
#include "external/exec_swap.h"
#include "menus/download_command.h"
#include "platform/dos/dos.h"
#include "qwk/download.h"

namespace fs = std::filesystem;

namespace {

// Seconds of `zip -9` alone on the packet's members, as the PKZIP stand-in
// runs it; -1 when the packet cannot be unpacked.
double ZipAlone(const std::string& root, const std::string& packet) {
  std::string members = root + "/REFERENCE";
  fs::create_directories(members);
  if (TimeCommand("unzip -qq -o '" + packet + "'", members) < 0 || fs::is_empty(members)) return -1;
  return TimeCommand("zip -q -9 -o -j -D -X ../REFERENCE.ZIP -- *", members);
}

}  // namespace

int main(int argc, char** argv) {
  const char* usage = "download_bench [MESSAGES [Z|A|L]]   (defaults 20000 and Z)";
  std::vector<std::string> args = BenchArguments(argc, argv, usage);
  int messages = static_cast<int>(CountArgument(args, 0, 20000, 1, usage));
  char compression = args.size() > 1 && args[1].size() == 1 ? args[1][0] : 'Z';
  if (args.size() > 1 && (args[1].size() != 1 || std::string("ZAL").find(compression) == std::string::npos)) {
    fprintf(stderr, "bad format '%s'\nusage: %s\n", args[1].c_str(), usage);
    return 2;
  }
  // The door's own system calls, on a host of its own made alike.
  std::string counted = MakeBenchFolder("norda_bench");
  if (counted.empty()) return 1;
  auto ready = [&](const std::string& root) { return MakeDownloadHost(root, messages, compression); };
  auto doorStart = [] {
    StartDoor();
    StartSwapping();
  };
  auto download = [] {
    try {
      Download();
    } catch (const DosProgramEnd&) {
    }
  };
  std::vector<SyscallCount> calls = CountInChild([&] { return ready(counted); }, {doorStart, download});
  std::error_code ignored;
  fs::remove_all(counted, ignored);

  std::string root = MakeBenchFolder("norda_bench");
  if (root.empty() || !ready(root)) {
    fprintf(stderr, "download_bench: gthost make failed\n");
    return 1;
  }
  double startUp = 0, whole = 0;
  try {
    double start = WallSeconds();
    doorStart();
    startUp = WallSeconds() - start;
    start = WallSeconds();
    download();
    whole = WallSeconds() - start;
  } catch (const DosProgramEnd& end) {
    fprintf(stderr, "download_bench: the door ended early (exit %d)\n", end.ExitCode);
    return 1;
  }

  // The archiver is the download's first outside program; the copies into
  // C:\OUT come after it.
  double compress = OutsidePrograms.Runs.empty() ? 0 : OutsidePrograms.Runs[0].Seconds;
  double copy = OutsideSeconds() - compress;
  double build = whole - compress - copy;
  std::string packet = root + "/OUT/NORDATST.QWK";
  uintmax_t packetBytes = fs::exists(packet) ? fs::file_size(packet) : 0;
  uint32_t packed = Build.PacketMessageCount;
  double zipAlone = compression == 'Z' && packetBytes > 0 ? ZipAlone(root, packet) : -1;
  printf("download path, %d generated messages, format %c\n", messages, compression);
  printf("  start-up         %8.3f s  (%ld system calls)\n", startUp, calls[0].All);
  printf("  build            %8.3f s  %5.1f %%\n", build, 100 * build / whole);
  printf("  compress         %8.3f s  %5.1f %%\n", compress, 100 * compress / whole);
  printf("  local copy       %8.3f s  %5.1f %%\n", copy, 100 * copy / whole);
  printf("  whole download   %8.3f s\n", whole);
  printf("  messages packed  %8u\n", packed);
  printf("  packet           %8ju bytes\n", packetBytes);
  printf("  peak resident    %8ld KB\n", PeakKb());
  if (zipAlone > 0) {
    printf("  zip -9 alone     %8.3f s  (compress / zip = %.2f)\n", zipAlone, compress / zipAlone);
    PrintFigure("zip_s", zipAlone);
  }
  if (calls[0].All >= 0) PrintFigure("startup_syscalls", double(calls[0].All));
  if (calls[1].All >= 0 && packed > 0) {
    printf("  system calls     %8ld  (%.2f per message, the door's own)\n", calls[1].All,
           double(calls[1].All) / packed);
    PrintFigure("syscalls_per_message", double(calls[1].All) / packed);
  }
  PrintFigure("messages", packed);
  PrintFigure("startup_s", startUp);
  PrintFigure("build_s", build);
  PrintFigure("compress_s", compress);
  fs::remove_all(root, ignored);
  return packetBytes > 0 ? 0 : 1;
}

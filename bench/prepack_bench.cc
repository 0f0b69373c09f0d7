// The prepack download of a packet as the BBS runs it, "- C: XXD-JOHN DOE
// C:\OUT", beside `cat` of the files the door read for the packet: the
// MESSAGE.CTL and the text files (of the storage mode the door reads) of
// every board it scanned. Prints the figures; not a test.
//
//   prepack_bench [MESSAGES [ROUNDS]]   (defaults 1000 and 7)
//
// The host is gthost's sample with MESSAGES generated messages in its big
// board, the caller a member of it with nothing read and every limit
// raised, so that the whole board goes in, with the sample's few other new
// messages. Each round makes the host afresh and runs the door on it, then
// cat, all from the page cache.
//
// Like with like: neither side includes starting a process. The door runs
// as its main runs it (start-up, the one command, the way out) in a child
// forked from this process, so every run starts afresh, timed from its
// start-up to its end, less the outside programs it runs (the archiver,
// the copy into C:\OUT), which are not its work: each is timed from the
// door's DosExec call to its return (bench/outside_programs.h). Only from
// inside the door's process can their runs be cut out whole. cat runs
// directly, not through a shell, and the median of runs of cat with no
// file (its input empty) is taken off each of its runs: what is left is
// the reading. A process start (exec, the loader, a millisecond or two
// here) is the kernel's and the loader's work for the one program as for
// the other, and stays out of both.
//
// The files cat reads are the ones the door opened during its command in a
// first run traced by strace on a host made alike, of the boards it
// scanned: that run has the door read every board's numbering (a record or
// two of each MESSAGE.CTL, to learn which have anything new) before the
// trace begins, as that is not the reading of a board. Without strace there
// is no reference and no ratio.
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "bench/bench_figures.h"
#include "bench/bench_host.h"
#include "bench/outside_programs.h"
#include "door/main_menu.h"
#include "door/startup.h"
#include "external/exec_swap.h"
#include "msgbase/board_state.h"
#include "platform/dos/dos.h"
#include "qwk/download.h"

namespace fs = std::filesystem;

namespace {

const char* const Usage = "prepack_bench [MESSAGES [ROUNDS]]   (defaults 1000 and 7)";
constexpr int CatRuns = 3;  // of cat, and of cat with no file, in every round

void DoorStart() {
  StartDoor();
  StartSwapping();
}

// The door's command and its way out; the exit code.
int DoorCommand() {
  try {
    MainMenu();
  } catch (const DosProgramEnd& end) {
    return end.ExitCode;
  }
  return -1;
}

// One run of the door, in a child of this process.
struct DoorRun {
  double Seconds = -1;  // -1: it failed
  double StartUp = 0;   // of it, up to the command
  double Outside = 0;
  uint32_t Packed = 0;
};

DoorRun RunDoor() {
  std::string bytes = InChild([] {
    DoorRun run;
    int quiet = open("/dev/null", O_WRONLY);  // the door's and its programs' words, as under the BBS
    dup2(quiet, 1);
    dup2(quiet, 2);
    double start = WallSeconds();
    int exit = -1;
    try {
      DoorStart();
      run.StartUp = WallSeconds() - start;
      exit = DoorCommand();
    } catch (const DosProgramEnd& end) {
      exit = end.ExitCode;
    }
    if (exit == 0) run.Seconds = WallSeconds() - start;
    run.Outside = OutsideSeconds();
    run.Packed = Build.PacketMessageCount;
    return std::string(reinterpret_cast<const char*>(&run), sizeof run);
  });
  DoorRun run;
  if (bytes.size() == sizeof run) bytes.copy(reinterpret_cast<char*>(&run), sizeof run);
  return run;
}

// What the door read for the packet, relative to the host: the board files
// among those its command opened.
std::vector<std::string> FilesOfPacket(int messages) {
  std::string root = MakeBenchFolder("prepack_bench");
  if (root.empty()) return {};
  std::vector<std::string> opened = FilesOpenedInChild(
      [&] {
        if (!MakeDownloadHost(root, messages, 'Z')) return false;
        int quiet = open("/dev/null", O_WRONLY);
        dup2(quiet, 1);
        dup2(quiet, 2);
        DoorStart();
        NeedEveryBoardState();  // the numbering of the boards, not their reading: before the trace
        return true;
      },
      [] { DoorCommand(); });
  std::vector<std::string> files;
  for (const std::string& name : opened) {
    fs::path path(name);
    if (name.rfind(root + "/", 0) != 0) continue;
    if (path.filename() == "MESSAGE.CTL" || path.parent_path().filename() == "GTMSGS") {
      files.push_back(name.substr(root.size() + 1));
    }
  }
  std::error_code ignored;
  fs::remove_all(root, ignored);
  return files;
}

void PrintRange(const char* what, const std::vector<double>& values, double scale, const char* unit) {
  auto [low, high] = std::minmax_element(values.begin(), values.end());
  printf("  %-30s %8.3f %s  [%.3f - %.3f]\n", what, Median(values) * scale, unit, *low * scale, *high * scale);
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> args = BenchArguments(argc, argv, Usage);
  int messages = static_cast<int>(CountArgument(args, 0, 1000, 1, Usage));
  int rounds = static_cast<int>(CountArgument(args, 1, 7, 1, Usage));

  std::vector<std::string> files = FilesOfPacket(messages);
  std::vector<std::string> cat = {"cat"}, emptyCat = {"cat"};
  cat.insert(cat.end(), files.begin(), files.end());
  std::vector<double> door, startUp, outside, cats, empties;
  uint32_t packed = 0;
  uintmax_t bytes = 0;
  // A round that failed is run again, up to as many again, and never shown.
  for (int round = 1; int(door.size()) < rounds && round <= 2 * rounds; ++round) {
    std::string root = MakeBenchFolder("prepack_bench");
    if (root.empty() || !MakeDownloadHost(root, messages, 'Z')) {
      fprintf(stderr, "prepack_bench: gthost make failed\n");
      return 1;
    }
    DoorRun run = RunDoor();
    std::vector<double> catRuns;
    for (int k = 0; !files.empty() && k < CatRuns; ++k) {
      double read = TimeProgram(cat, root), none = TimeProgram(emptyCat, root);
      if (read >= 0) catRuns.push_back(read);
      if (none >= 0) empties.push_back(none);
    }
    if (round == 1) {
      std::error_code ignored;
      for (const std::string& file : files) bytes += fs::file_size(fs::path(root) / file, ignored);
    }
    std::error_code ignored;
    if (chdir("/") != 0) return 1;  // out of the folder about to go
    fs::remove_all(root, ignored);
    printf("  round %d: door %.2f ms less %.2f ms outside programs (%u messages)", round, run.Seconds * 1e3,
           run.Outside * 1e3, run.Packed);
    if (!catRuns.empty()) printf(", cat %.2f ms", Median(catRuns) * 1e3);
    printf("\n");
    if (run.Seconds < 0 || run.Packed == 0 || (!files.empty() && catRuns.empty())) {
      printf("  round %d failed; not counted\n", round);
      continue;
    }
    packed = run.Packed;
    door.push_back(run.Seconds - run.Outside);
    startUp.push_back(run.StartUp);
    outside.push_back(run.Outside);
    if (!catRuns.empty()) cats.push_back(Median(catRuns));
  }
  if (int(door.size()) < rounds) {
    printf("only %zu of %d rounds succeeded: no figures\n", door.size(), rounds);
    return 1;
  }
  printf("prepack download, %u messages packed, median of %d rounds [lowest - highest]\n", packed, rounds);
  PrintRange("door, less outside programs", door, 1e3, "ms");
  PrintRange("  of it start-up", startUp, 1e3, "ms");
  PrintRange("outside programs", outside, 1e3, "ms");
  PrintFigure("messages", packed);
  PrintFigure("prepack_s", Median(door));
  PrintFigure("startup_s", Median(startUp));
  PrintFigure("outside_s", Median(outside));
  if (files.empty()) {
    printf("  cat: the files the door read are not known (no strace here): no reference\n");
    return 0;
  }
  double start = Median(empties);
  std::vector<double> reads, ratios;
  for (size_t k = 0; k < door.size(); ++k) {
    reads.push_back(cats[k] - start);
    ratios.push_back(reads.back() > 0 ? door[k] / reads.back() : 0);
  }
  printf("  cat of the %zu files the door read, %.2f MB, less %.3f ms of cat with no file:\n", files.size(),
         double(bytes) / 1e6, start * 1e3);
  PrintRange("cat, less its start", reads, 1e3, "ms");
  if (*std::min_element(reads.begin(), reads.end()) <= 0) {
    printf("  cat took no longer than cat of no file in a round: no ratio\n");
    return 0;
  }
  PrintRange("door / cat", ratios, 1, "  ");
  PrintFigure("cat_s", Median(reads));
  PrintFigure("cat_start_s", start);
  PrintFigure("files", double(files.size()));
  PrintFigure("ratio", Median(ratios));
  return 0;
}

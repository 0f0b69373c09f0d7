// Packet build figures: generates a host of 20 packed-text boards with
// 1,000 messages each, builds one packet of all 20,000 messages in process
// (of the first 65,535 on a bigger host: a packet holds no more),
// and prints messages per second, megabytes of MESSAGES.DAT per second,
// system calls per message, path lookups per file opened and peak resident
// memory, beside the time `cat` takes to read the boards' files and the time
// `zip -9` takes to compress the packet, on the same files in the same run.
// Prints figures only; it checks nothing.
//
// The build and `cat` take turns over several rounds (five unless told),
// each on a host written afresh, and each figure is the median of its
// rounds. The build is timed alone; its system calls are counted in a second build
// of the same host made afresh, because counting them slows every call down
// and `cat` is not slowed so. `cat` reads the files the build read, into
// /dev/null: the boards the build scanned and, of the one where the packet
// filled up, MESSAGE.CTL and the text files up to the last message packed.
// Both read a host just written, so the files are in the page cache and
// each first read of a file sets its access time, for the one as for the
// other.
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "bench/bench_figures.h"
#include "platform/dos/dos.h"
#include "platform/keyboard/keyboard.h"
#include "qwk/download.h"
#include "qwk/messages_file.h"
#include "session/door_config.h"
#include "session/door_session.h"
#include "store/user_settings.h"

namespace fs = std::filesystem;

namespace {

const char* const Usage =
    "packet_bench [BOARDS [MESSAGES-PER-BOARD [ROUNDS]]]   (defaults 20, 1000 and 5)";

// One 128-byte MESSAGE.CTL record.
std::string HeaderRecord(int number, int k) {
  std::string record(128, '\0');
  record[1] = static_cast<char>(number & 0xFF);
  record[2] = static_cast<char>(number >> 8);
  auto put = [&](size_t at, const std::string& text) { record.replace(at, text.size(), text); };
  put(3, k % 13 == 0 ? "JOHN DOE" : "SAM SYSOP");
  put(34, k % 7 == 0 ? "JOHN DOE" : "All");
  put(65, "Subject number " + std::to_string(k));
  put(96, " 6-01-94");
  put(107, "12:34");
  return record;
}

// A board's text file name: "00012.MES".
std::string TextFile(int number) {
  char name[16];
  snprintf(name, sizeof name, "%05d.MES", number);
  return name;
}

void WriteBoard(const fs::path& folder, int messages, int seed) {
  fs::create_directories(folder / "GTMSGS");
  std::ofstream ctl(folder / "MESSAGE.CTL", std::ios::binary);
  ctl << std::string(128, '\0');
  std::ofstream mes;
  for (int m = 1; m <= messages; ++m) {
    int k = m + seed;
    ctl << HeaderRecord(m, k);
    if ((m - 1) % 10 == 0) {
      mes.close();
      mes.open(folder / "GTMSGS" / TextFile((m + 9) / 10), std::ios::binary);
    }
    mes << "\x18SOM" << (m - 1) % 10 << "\r\n";
    for (int line = 0; line < 8 + k % 9; ++line) {
      mes << "Line " << line << " of message " << m << ", with some words of text to fill it up.\r\n";
    }
    if (k % 4 == 0) mes << "--- GT Power\r\n.ORIGIN: 100/1 The Bench Board\r\n";
  }
}

// A fresh host under root: the boards (every message new) and an empty WORK.
void WriteHost(const std::string& root, int boards, int perBoard) {
  for (int b = 0; b < boards; ++b) WriteBoard(root + "/MSG/B" + std::to_string(b), perBoard, b * 7);
  fs::remove_all(root + "/WORK");
  fs::create_directories(root + "/WORK");
  sync();  // nothing of this round or the last one is still being written out while timed
}

// The door's records for a local build by JOHN DOE of every board.
void SetUpSession(const std::string& root, int boards, int perBoard) {
  setenv("NORDA_DRIVE_C", root.c_str(), 1);
  DosResetMachine();
  KeyboardUseTestInput();
  if (DosChangeDir("C:\\WORK") != DosOk) {
    std::fprintf(stderr, "no work folder C:\\WORK under %s\n", root.c_str());
    std::exit(1);
  }
  ResetSessionRecords();
  ClearConferenceTable();
  Session.DoorOptions = "ONQ";  // no log, no new-file scan
  Session.LocalMode = true;
  Session.TimeLeft = 60;
  Session.QwkUserName = "JOHN DOE";
  Session.UserName = "JOHN DOE";
  Config.BbsId = "BENCH";
  Settings = UserSettings{};
  Settings.ScanFlagBits.fill(0xFF);
  Settings.MaxPacketKb = 65535;
  Settings.MaxPerConference = 65535;
  Settings.MaxPerPacket = 65535;
  Settings.OwnMessages = 1;
  Settings.ScanBulletins = 0;
  for (int b = 0; b < boards; ++b) {
    ConferenceEntry& entry = Conferences[b];
    entry.ConferenceName = "BOARD" + std::to_string(b);
    entry.NetworkId = "LO";
    entry.BoardFolder = "C:\\MSG\\B" + std::to_string(b);
    entry.JoinState = Joined;
    entry.HighMessage = static_cast<uint16_t>(perBoard);
  }
}

// The `cat` of the board files a build of `packed` messages read.
std::string CatCommand(int boards, int perBoard, uint32_t packed) {
  std::string command = "cat";
  int whole = std::min<int>(boards, static_cast<int>(packed) / perBoard);
  for (int b = 0; b < whole; ++b) {
    std::string board = " MSG/B" + std::to_string(b);
    command += board + "/MESSAGE.CTL" + board + "/GTMSGS/*";
  }
  int rest = static_cast<int>(packed) - whole * perBoard;
  if (whole < boards && rest > 0) {
    std::string board = " MSG/B" + std::to_string(whole);
    command += board + "/MESSAGE.CTL";
    for (int file = 1; file <= (rest + 9) / 10; ++file) command += board + "/GTMSGS/" + TextFile(file);
  }
  return command + " > /dev/null";
}

// One build of a freshly written host, timed.
struct BuildRound {
  bool Built = false;
  double Seconds = 0, CpuSeconds = 0, SystemSeconds = 0;
};

BuildRound TimedBuild(const std::string& root, int boards, int perBoard) {
  WriteHost(root, boards, perBoard);
  SetUpSession(root, boards, perBoard);
  BuildRound round;
  double cpuBefore = CpuSeconds(), systemBefore = SystemSeconds();
  double start = WallSeconds();
  round.Built = BuildPacket();
  round.Seconds = WallSeconds() - start;
  round.CpuSeconds = CpuSeconds() - cpuBefore;
  round.SystemSeconds = SystemSeconds() - systemBefore;
  CloseDownloadFiles();
  return round;
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> args = BenchArguments(argc, argv, Usage);
  int boards = static_cast<int>(CountArgument(args, 0, 20, 1, Usage));
  int perBoard = static_cast<int>(CountArgument(args, 1, 1000, 1, Usage));
  int rounds = static_cast<int>(CountArgument(args, 2, 5, 1, Usage));
  std::string root = MakeBenchFolder("packet_bench");
  if (root.empty()) return 1;

  // Each round builds on a fresh host and then cats a fresh host; the first
  // round's packet is measured and zipped before the next host replaces it.
  bool built = true;
  uint32_t packed = 0;
  uintmax_t datBytes = 0;
  long rssBefore = PeakKb(), rssAfter = 0;
  double zipSeconds = 0;
  std::vector<double> buildSeconds, cpuSeconds, systemSeconds, catSeconds;
  for (int round = 0; round < rounds; ++round) {
    BuildRound build = TimedBuild(root, boards, perBoard);
    built = built && build.Built;
    buildSeconds.push_back(build.Seconds);
    cpuSeconds.push_back(build.CpuSeconds);
    systemSeconds.push_back(build.SystemSeconds);
    if (round == 0) {
      rssAfter = PeakKb();
      packed = Build.PacketMessageCount;
      datBytes = fs::file_size(root + "/WORK/MESSAGES.DAT");
      zipSeconds = TimeCommand("zip -9 -q ../BENCH.QWK *", root + "/WORK");
      fs::remove(root + "/BENCH.QWK");
    }
    WriteHost(root, boards, perBoard);
    double cat = TimeCommand(CatCommand(boards, perBoard, packed), root);
    if (cat >= 0) catSeconds.push_back(cat);
    printf("round %d:               build %.3f s, cat %.3f s\n", round + 1, build.Seconds, cat);
  }

  WriteHost(root, boards, perBoard);
  SetUpSession(root, boards, perBoard);
  SyscallCount calls;
  StartCounting(calls);
  BuildPacket();
  StopCounting(calls);
  CloseDownloadFiles();

  double build = Median(buildSeconds), cat = Median(catSeconds);
  printf("packet built:          %s\n", built ? "yes" : "NO");
  printf("boards x messages:     %d x %d\n", boards, perBoard);
  printf("messages packed:       %u\n", packed);
  printf("MESSAGES.DAT:          %.2f MB\n", datBytes / 1e6);
  printf("rounds:                %d (each figure below the median of them)\n", rounds);
  printf("build time:            %.3f s (processor %.3f s, %.3f s of it in the kernel)\n", build,
         Median(cpuSeconds), Median(systemSeconds));
  printf("messages per second:   %.0f\n", packed / build);
  printf("MB per second:         %.2f\n", datBytes / 1e6 / build);
  printf("peak resident memory:  %ld KB (%ld KB before the build)\n", rssAfter, rssBefore);
  if (!catSeconds.empty()) printf("cat of the boards:     %.3f s (build / cat = %.2f)\n", cat, build / cat);
  if (zipSeconds >= 0) printf("zip -9 of the packet:  %.3f s (build / zip = %.2f)\n", zipSeconds, build / zipSeconds);
  if (calls.All >= 0 && packed > 0 && calls.Opens > 0) {
    printf("system calls:          %ld, %.2f per message\n", calls.All, double(calls.All) / packed);
    printf("files opened:          %ld, %.2f stat and open calls each\n", calls.Opens,
           double(calls.Stats + calls.Opens) / calls.Opens);
    PrintFigure("syscalls_per_message", double(calls.All) / packed);
    PrintFigure("lookups_per_open", double(calls.Stats + calls.Opens) / calls.Opens);
  } else {
    printf("system calls:          not counted (neither perf tracepoints nor strace here)\n");
  }
  PrintFigure("messages", packed);
  PrintFigure("build_s", build);
  if (!catSeconds.empty()) PrintFigure("cat_s", cat);  // a reference that failed shows no figure
  if (zipSeconds >= 0) PrintFigure("zip_s", zipSeconds);
  fs::remove_all(root);
  return 0;
}

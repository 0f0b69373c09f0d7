// Packet build figures: generates a host of 20 packed-text boards with
// 1,000 messages each, builds one packet of all 20,000 messages in process,
// and prints messages per second, megabytes of MESSAGES.DAT per second and
// peak resident memory, beside the time `cat` takes to read the boards'
// files and the time `zip -9` takes to compress the packet, on the same
// files in the same run. Prints figures only; it checks nothing.
//
//   packet_bench [BOARDS [MESSAGES-PER-BOARD]]
#include <stdlib.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/dos/dos.h"
#include "platform/keyboard/keyboard.h"
#include "qwk/download.h"
#include "qwk/messages_file.h"
#include "session/door_config.h"
#include "session/door_session.h"
#include "store/user_settings.h"

namespace fs = std::filesystem;

namespace {

using Clock = std::chrono::steady_clock;

// Times one packet build over boards generated in a temporary folder, which serves as drive C.
// main writes the boards, fills the session, settings and conference records by hand, and takes
// the clock and memory readings around BuildPacket alone. The files are closed before the size of
// MESSAGES.DAT is read and before the comparison programs run over the same folders. The temporary
// folder is removed at the end.
double Seconds(Clock::time_point since) {
  return std::chrono::duration<double>(Clock::now() - since).count();
}

// Processor seconds of this process so far, user and system.
double CpuSeconds(bool system) {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  const timeval& t = system ? usage.ru_stime : usage.ru_utime;
  return t.tv_sec + t.tv_usec / 1e6;
}

// ru_maxrss is a high-water mark that never falls, so the value after the build also covers the
// generation of the boards. On Linux it is in kilobytes.
long PeakKb() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_maxrss;
}

// One 128-byte MESSAGE.CTL record.
std::string HeaderRecord(int number, int k) {
  std::string record(128, '\0');
  // The number is stored low byte first in two bytes: 1000, or 3E8h, becomes E8h 03h.
  record[1] = static_cast<char>(number & 0xFF);
  record[2] = static_cast<char>(number >> 8);
  // Overwrites as many bytes as the text has, so the record keeps its 128 bytes and unused field
  // bytes stay NUL.
  auto put = [&](size_t at, const std::string& text) { record.replace(at, text.size(), text); };
  // The two remainders spread messages from and to the caller over the board: every 13th k is from
  // JOHN DOE and every 7th is addressed to him.
  put(3, k % 13 == 0 ? "JOHN DOE" : "SAM SYSOP");
  put(34, k % 7 == 0 ? "JOHN DOE" : "All");
  put(65, "Subject number " + std::to_string(k));
  put(96, " 6-01-94");
  put(107, "12:34");
  return record;
}

void WriteBoard(const fs::path& folder, int messages, int seed) {
  fs::create_directories(folder / "GTMSGS");
  std::ofstream ctl(folder / "MESSAGE.CTL", std::ios::binary);
  // An empty record comes first, so the record of message m starts at byte 128 * m.
  ctl << std::string(128, '\0');
  std::ofstream mes;
  for (int m = 1; m <= messages; ++m) {
    int k = m + seed;
    ctl << HeaderRecord(m, k);
    // Ten messages share a text file: 1 to 10 go to 00001.MES, and message 11 opens (11 + 9) / 10
    // = 2, 00002.MES.
    if ((m - 1) % 10 == 0) {
      char name[16];
      snprintf(name, sizeof name, "%05d.MES", (m + 9) / 10);
      // The first close finds no open file and sets the stream's fail state; the successful open
      // that follows clears it.
      mes.close();
      mes.open(folder / "GTMSGS" / name, std::ios::binary);
    }
    // The marker digit restarts with each file, so message 11 is SOM0 of the second file.
    mes << "\x18SOM" << (m - 1) % 10 << "\r\n";
    // Gives texts of 8 to 16 lines, depending on k.
    for (int line = 0; line < 8 + k % 9; ++line) {
      mes << "Line " << line << " of message " << m << ", with some words of text to fill it up.\r\n";
    }
    // Every fourth k ends with a tear line and an origin line, so the build also runs the
    // rewriting of kludge lines.
    if (k % 4 == 0) mes << "--- GT Power\r\n.ORIGIN: 100/1 The Bench Board\r\n";
  }
}

// Runs a program with arguments and waits; returns the seconds it took.
double TimeProgram(const std::vector<std::string>& args, const std::string& folder) {
  Clock::time_point start = Clock::now();
  pid_t child = fork();
  if (child == 0) {
    // Changes the folder of the child only; the parent keeps its own.
    if (chdir(folder.c_str()) != 0) _exit(127);
    freopen("/dev/null", "w", stdout);
    std::vector<char*> argv;
    // execvp wants pointers to non-const characters. They point into args, which outlives the
    // call, and the list must end with a null pointer.
    for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
    argv.push_back(nullptr);
    execvp(argv[0], argv.data());
    // Reached only when execvp fails. _exit leaves the output buffered by the parent alone, which
    // exit would print a second time.
    _exit(127);
  }
  int status = 0;
  waitpid(child, &status, 0);
  return Seconds(start);
}

}  // namespace

int main(int argc, char** argv) {
  int boards = argc > 1 ? atoi(argv[1]) : 20;
  int perBoard = argc > 2 ? atoi(argv[2]) : 1000;
  // mkdtemp writes the chosen name into this array, so it cannot be a string constant.
  char pattern[] = "/tmp/packet_bench_XXXXXX";
  std::string root = mkdtemp(pattern);
  // Seeds 7 apart shift the senders and text lengths from board to board, while the addressees,
  // chosen by k % 7, follow the same pattern on each.
  for (int b = 0; b < boards; ++b) WriteBoard(root + "/MSG/B" + std::to_string(b), perBoard, b * 7);
  fs::create_directories(root + "/WORK");

  // Has to be set before C:\WORK is entered below, since that path stands for the WORK folder just
  // made under root.
  setenv("NORDA_DRIVE_C", root.c_str(), 1);
  DosResetMachine();
  KeyboardUseTestInput();
  DosChangeDir("C:\\WORK");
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
  // Well above the 20,000 messages of a default run, so the message limits do not cut it short.
  Settings.MaxPerConference = 65535;
  Settings.MaxPerPacket = 65535;
  Settings.OwnMessages = 1;
  Settings.ScanBulletins = 0;
  // b indexes the conference table directly, so BOARDS must not exceed its size.
  for (int b = 0; b < boards; ++b) {
    ConferenceEntry& entry = Conferences[b];
    entry.ConferenceName = "BOARD" + std::to_string(b);
    entry.NetworkId = "LO";
    entry.BoardFolder = "C:\\MSG\\B" + std::to_string(b);
    entry.JoinState = Joined;
    // The field has 16 bits, so MESSAGES-PER-BOARD must stay at 65535 or below.
    entry.HighMessage = static_cast<uint16_t>(perBoard);
  }
  // Read after the boards are written, so that growth beyond this value belongs to the build.
  long rssBefore = PeakKb();

  double userBefore = CpuSeconds(false);
  double systemBefore = CpuSeconds(true);
  Clock::time_point start = Clock::now();
  bool built = BuildPacket();
  double buildSeconds = Seconds(start);
  double userSeconds = CpuSeconds(false) - userBefore;
  double systemSeconds = CpuSeconds(true) - systemBefore;
  // Comes after the clocks are read, so its time is not part of the build figures.
  CloseDownloadFiles();
  long rssAfter = PeakKb();

  uintmax_t datBytes = fs::file_size(root + "/WORK/MESSAGES.DAT");
  // The shell is needed to expand the wildcards. Its start counts in the measured time, as it does
  // for zip.
  std::vector<std::string> catArgs = {"sh", "-c", "cat MSG/*/MESSAGE.CTL MSG/*/GTMSGS/* > /dev/null"};
  double catSeconds = TimeProgram(catArgs, root);
  // The archive goes to the parent folder, so that it is not among the files being packed.
  std::vector<std::string> zipArgs = {"sh", "-c", "zip -9 -q ../BENCH.QWK *"};
  double zipSeconds = TimeProgram(zipArgs, root + "/WORK");

  printf("packet built:          %s\n", built ? "yes" : "NO");
  printf("boards x messages:     %d x %d\n", boards, perBoard);
  printf("messages packed:       %u\n", Build.PacketMessageCount);
  printf("MESSAGES.DAT:          %.2f MB\n", datBytes / 1e6);
  printf("build time:            %.3f s (user %.3f s, system %.3f s)\n", buildSeconds, userSeconds,
         systemSeconds);
  // Both rates use elapsed time, not processor time, and a megabyte here is 1,000,000 bytes.
  printf("messages per second:   %.0f\n", Build.PacketMessageCount / buildSeconds);
  printf("MB per second:         %.2f\n", datBytes / 1e6 / buildSeconds);
  printf("peak resident memory:  %ld KB (%ld KB before the build)\n", rssAfter, rssBefore);
  printf("cat of the boards:     %.3f s\n", catSeconds);
  printf("zip -9 of the packet:  %.3f s (build / zip = %.2f)\n", zipSeconds, buildSeconds / zipSeconds);
  fs::remove_all(root);
  return 0;
}

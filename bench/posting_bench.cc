// Posting figures: a reply packet of 500 replies posted into a board of
// 60,000 messages, with the time of one duplicate scan pass over the board
// beside the time `cat` takes to read its MESSAGE.CTL from the page cache.
// Prints figures only; it checks nothing. scripts/bench.sh runs it for a
// board of a tenth of the size as well.
//
//   posting_bench [REPLIES [MESSAGES]]
//
// The host comes from `gthost make --big MESSAGES --text mes` (packed texts
// only, as a board holds them); the door starts in this
// process as a prepack upload by JOHN DOE and reads the packet's message
// file from its work directory.
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "bench/bench_host.h"
#include "door/startup.h"
#include "msgbase/header_file.h"
#include "platform/dos/dos.h"
#include "platform/keyboard/keyboard.h"
#include "qwk/qwk_header.h"
#include "rep/duplicate_scan.h"
#include "rep/process_reply.h"
#include "rep/reply_state.h"
#include "store/user_settings.h"
#include "bench/bench_figures.h"

namespace fs = std::filesystem;

namespace {

constexpr int BigConference = 3;
constexpr int Repeats = 5;  // the best of several runs, for the page cache

// The message file of a packet of replies into the big board.
std::string ReplyFileOf(int replies) {
  std::string file = "NORDATST";
  file.resize(QwkBlockSize, ' ');
  for (int k = 0; k < replies; ++k) {
    std::string text = "Reply number " + std::to_string(k) + "\xE3" + std::string(200, 'x') + "\xE3";
    text.resize((text.size() + QwkBlockSize - 1) / QwkBlockSize * QwkBlockSize, ' ');
    QwkHeader header;
    header.QwkNumber = std::to_string(BigConference);
    header.QwkDate = "12-20-26";
    header.QwkTime = "13:05";
    header.QwkTo = "ALL";
    header.QwkFrom = "JOHN DOE";
    header.QwkSubject = "Bench " + std::to_string(k);
    header.QwkBlocks = std::to_string(text.size() / QwkBlockSize + 1);
    std::string block(QwkBlockSize, ' ');
    EncodeQwkHeader(header, reinterpret_cast<uint8_t*>(block.data()));
    file += block + text;
  }
  return file;
}

// cat run directly, not through a shell, so that the reference is not
// slowed by a shell's start.
double CatSeconds(const std::string& path) {
  double best = 1e9;
  for (int k = 0; k < Repeats; ++k) {
    double start = WallSeconds();
    pid_t child = fork();
    if (child == 0) {
      if (!freopen("/dev/null", "w", stdout)) _exit(127);
      execlp("cat", "cat", path.c_str(), static_cast<char*>(nullptr));
      _exit(127);
    }
    int status = 0;
    waitpid(child, &status, 0);
    best = std::min(best, WallSeconds() - start);
  }
  return best;
}

// One full duplicate scan of the big board, as posting runs it.
double ScanSeconds() {
  double best = 1e9;
  for (int k = 0; k < Repeats; ++k) {
    HeaderFile headers;
    OpenHeaders(headers, BigConference);
    MessageHeader absent;
    absent.Subject = "not in the board";
    double start = WallSeconds();
    FindDuplicate(headers, 0, headers.RecordCount, absent, true);
    best = std::min(best, WallSeconds() - start);
    CloseHeaders(headers);
  }
  return best;
}

struct Figures {
  int Messages = 0;
  double Post = 0, Scan = 0, Cat = 0;
  uint16_t Posted = 0;
};

bool Measure(int replies, int messages, Figures& figures) {
  std::string root = MakeBenchFolder("posting_bench");
  if (root.empty()) return false;
  if (!MakeBenchHost(root, messages, "--text mes")) return false;
  fs::create_directories(root + "/IN");
  if (chdir(root.c_str()) != 0) return false;
  DosResetMachine();
  KeyboardUseTestInput();
  KeyboardEndInput();
  CommandLine.Parameters = {"-", "C:", "XXU-JOHN", "DOE", "C:\\IN"};
  figures.Messages = messages;
  try {
    StartDoor();
    std::ofstream(root + "/NORDA1.WRK/NORDATST.MSG", std::ios::binary) << ReplyFileOf(replies);
    figures.Scan = ScanSeconds();
    figures.Cat = CatSeconds(root + "/GT/MSG/BIG/MESSAGE.CTL");
    double start = WallSeconds();
    ProcessReply();
    figures.Post = WallSeconds() - start;
    figures.Posted = static_cast<uint16_t>(Settings.MessagesUploaded);
  } catch (const DosProgramEnd& end) {
    fprintf(stderr, "posting_bench: the door ended early (exit %d)\n", end.ExitCode);
    return false;
  }
  std::error_code ignored;
  if (chdir("/") != 0) return false;
  fs::remove_all(root, ignored);
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  const char* usage = "posting_bench [REPLIES [MESSAGES]]   (defaults 500 and 60000)";
  std::vector<std::string> args = BenchArguments(argc, argv, usage);
  int replies = static_cast<int>(CountArgument(args, 0, 500, 1, usage));
  int messages = static_cast<int>(CountArgument(args, 1, 60000, 1, usage));
  Figures f;
  if (!Measure(replies, messages, f)) return 1;
  printf("posting %d replies into a board of %d messages\n", replies, messages);
  printf("  posted           %8u\n", f.Posted);
  printf("  packet           %8.3f s, %.0f replies/s\n", f.Post, f.Posted / f.Post);
  printf("  scan pass        %8.3f ms\n", f.Scan * 1e3);
  printf("  cat MESSAGE.CTL  %8.3f ms   pass / cat %.2f\n", f.Cat * 1e3, f.Scan / f.Cat);
  PrintFigure("replies_per_s", f.Posted / f.Post);
  PrintFigure("scan_ms", f.Scan * 1e3);
  PrintFigure("cat_ms", f.Cat * 1e3);
  return 0;
}

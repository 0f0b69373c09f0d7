// Posting figures: a reply packet of 500 replies posted into a board of
// 60,000 messages (and of a tenth of that), with the time of one duplicate
// scan pass over the board beside the time `cat` takes to read its
// MESSAGE.CTL from the page cache. Prints figures only; it checks nothing.
//
//   posting_bench [REPLIES [MESSAGES]]
//
// The host comes from `gthost make --big MESSAGES --text mes` (packed texts
// only, as a board holds them); the door starts in this
// process as a prepack upload by JOHN DOE and reads the packet's message
// file from its work directory.
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "door/bench_host.h"
#include "door/startup.h"
#include "msgbase/header_file.h"
#include "platform/dos/dos.h"
#include "platform/keyboard/keyboard.h"
#include "qwk/qwk_header.h"
#include "rep/duplicate_scan.h"
#include "rep/process_reply.h"
#include "rep/reply_state.h"
#include "store/user_settings.h"
#include "tools/bench/bench_figures.h"

namespace fs = std::filesystem;

namespace {

using Clock = std::chrono::steady_clock;
constexpr int BigConference = 3;
constexpr int Repeats = 5;  // the best of several runs, for the page cache

double Seconds(Clock::time_point start) { return std::chrono::duration<double>(Clock::now() - start).count(); }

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

double CatSeconds(const std::string& path) {
  double best = 1e9;
  for (int k = 0; k < Repeats; ++k) {
    Clock::time_point start = Clock::now();
    pid_t child = fork();
    if (child == 0) {
      if (!freopen("/dev/null", "w", stdout)) _exit(127);
      execlp("cat", "cat", path.c_str(), static_cast<char*>(nullptr));
      _exit(127);
    }
    int status = 0;
    waitpid(child, &status, 0);
    best = std::min(best, Seconds(start));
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
    Clock::time_point start = Clock::now();
    FindDuplicate(headers, 0, headers.RecordCount, absent, true);
    best = std::min(best, Seconds(start));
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
    Clock::time_point start = Clock::now();
    ProcessReply();
    figures.Post = Seconds(start);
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
  int replies = argc > 1 ? atoi(argv[1]) : 500;
  int messages = argc > 2 ? atoi(argv[2]) : 60000;
  std::vector<Figures> runs(2);
  if (!Measure(replies, messages / 10, runs[0]) || !Measure(replies, messages, runs[1])) return 1;
  printf("posting %d replies, one duplicate scan pass each\n", replies);
  printf("%10s %10s %12s %12s %12s %10s\n", "board", "posted", "packet s", "replies/s", "scan pass ms",
         "cat ms");
  for (const Figures& f : runs) {
    printf("%10d %10u %12.3f %12.0f %12.3f %10.3f   pass / cat %.2f\n", f.Messages, f.Posted, f.Post,
           f.Posted / f.Post, f.Scan * 1e3, f.Cat * 1e3, f.Scan / f.Cat);
  }
  printf("growth for a tenfold board: pass x %.1f, cat x %.1f\n", runs[1].Scan / runs[0].Scan,
         runs[1].Cat / runs[0].Cat);
  return 0;
}

// Posting figures: a reply packet of 500 replies posted into a board of
// 60,000 messages, measured twice over: the door's upload in this process,
// and the whole door (build/norda) as the BBS starts it. Each is the run of
// the packet less the run of an empty packet, so that start-up, unpacking
// and leaving fall out, and the two must agree. Beside them the time of
// one duplicate scan pass over the board and the time `cat` takes to read
// its MESSAGE.CTL from the page cache. Prints figures only; it checks
// nothing. scripts/bench.sh runs it for a board of a tenth of the size too.
//
//   posting_bench [REPLIES [MESSAGES [ROUNDS]]]
//
// The runs share one host from `gthost make --big MESSAGES`, laid out as
// gthost lays out every board (texts in both storage modes), put back as it
// was made before every run (and the disk written out, so that no run pays
// for the writing of another), with the packet C:\IN\NORDATST.REP from
// JOHN DOE, of the replies or of none. The load on a shared
// machine adds whole slices of 10 to 30 ms to a run now and then, and
// never takes any away; beside a packet's run of a few tens of
// milliseconds that moves a rate by half. So a round runs each of the four
// (the packet and the empty one, in process and whole door) five times, in
// turn; its rates are the quickest packet's run of the round less the
// quickest empty one's of the same kind over all the rounds (its cost is
// the same in every round), and each figure is the median of the rounds,
// the agreement of the two rates taken round by round.
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "bench/bench_figures.h"
#include "bench/bench_host.h"
#include "door/startup.h"
#include "external/exec_swap.h"
#include "menus/commands.h"
#include "msgbase/header_file.h"
#include "msgbase/message_header.h"
#include "platform/dos/dos.h"
#include "platform/keyboard/keyboard.h"
#include "qwk/qwk_header.h"
#include "rep/duplicate_scan.h"
#include "store/user_settings.h"

namespace fs = std::filesystem;

namespace {

constexpr int BigConference = 3;
constexpr const char* BigBoard = "/GT/MSG/BIG/MESSAGE.CTL";
constexpr int Repeats = 5;    // the scan pass and cat: the best of several, for the page cache
constexpr int Tries = 5;      // runs of each kind in a round, the quickest kept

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

// The reply packet C:\IN\NORDATST.REP of the host at `root`, packed by zip
// as an offline reader packs it; false when zip failed.
bool PackReplies(const std::string& root, int replies) {
  fs::create_directories(root + "/IN");
  std::ofstream(root + "/IN/NORDATST.MSG", std::ios::binary) << ReplyFileOf(replies);
  std::string zip = "zip -q -j -m '" + root + "/IN/NORDATST.REP' '" + root + "/IN/NORDATST.MSG' > /dev/null";
  return system(zip.c_str()) == 0;
}

// A host of its own in a new folder, its environment set, with the reply
// packet; "" when it could not be made.
std::string MakePostingHost(int replies, int messages) {
  std::string root = MakeBenchFolder("posting_bench");
  if (root.empty() || !MakeBenchHost(root, messages) || !PackReplies(root, replies)) return "";
  return root;
}

// The bytes of a reply packet of so many replies.
std::string PacketBytes(int replies) {
  std::string folder = MakeBenchFolder("posting_bench");
  std::string bytes;
  if (!folder.empty() && PackReplies(folder, replies)) {
    std::ifstream in(folder + "/IN/NORDATST.REP", std::ios::binary);
    bytes.assign(std::istreambuf_iterator<char>(in), {});
  }
  std::error_code ignored;
  fs::remove_all(folder, ignored);
  return bytes;
}

// The replies the big board gained over the messages it was made with.
long PostedInto(const std::string& root, int messages) {
  std::error_code failed;
  uintmax_t bytes = fs::file_size(root + BigBoard, failed);
  return failed ? -1 : long(bytes / MessageHeaderSize) - 1 - messages;
}

// cat run directly, not through a shell, so that the reference is not
// slowed by a shell's start: the best of the runs, -1 when none read the
// file whole.
double CatSeconds(const std::string& path) {
  double best = -1;
  for (int k = 0; k < Repeats; ++k) {
    double seconds = TimeProgram({"cat", path}, "/");
    if (seconds >= 0 && (best < 0 || seconds < best)) best = seconds;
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

// What one run gives: its seconds (-1 when it failed) and replies posted.
struct Run {
  double Seconds = -1;
  long Posted = -1;
  double Scan = 0, Cat = 0;  // of the in-process run of the whole packet
};

// The door's upload in a child of this process, so that every run starts
// the door afresh: the prepack upload of the host's packet, started as the
// door starts, its U command timed up to its end.
Run InProcess(const std::string& root, int messages, bool withScan) {
  std::string bytes = InChild([&] {
    Run run;
    int quiet = open("/dev/null", O_WRONLY);  // the outside programs' words, as for the whole door
    dup2(quiet, 1);
    dup2(quiet, 2);
    if (!UseBenchHost(root) || chdir(root.c_str()) != 0) return std::string();
    DosResetMachine();
    KeyboardUseTestInput();
    KeyboardEndInput();
    CommandLine.Parameters = {"-", "C:", "XXU-JOHN", "DOE", "C:\\IN"};
    try {
      StartDoor();
      StartSwapping();
      if (withScan) {
        run.Scan = ScanSeconds();
        run.Cat = CatSeconds(root + BigBoard);
      }
      double start = WallSeconds();
      try {
        UploadCommand();
      } catch (const DosProgramEnd&) {
      }
      run.Seconds = WallSeconds() - start;
    } catch (const DosProgramEnd&) {  // ended before its upload: a failed run
    }
    run.Posted = PostedInto(root, messages);
    return std::string(reinterpret_cast<const char*>(&run), sizeof run);
  });
  Run run;
  if (bytes.size() == sizeof run) bytes.copy(reinterpret_cast<char*>(&run), sizeof run);
  return run;
}

// The whole door, "norda - C: XXU-JOHN DOE C:\IN" in the host's folder,
// timed from its start to its end; a run that does not end with 0 failed.
Run WholeDoor(const std::string& root, int messages) {
  Run run;
  run.Seconds = TimedDoorProcess(root, {"-", "C:", "XXU-JOHN", "DOE", "C:\\IN"});
  run.Posted = PostedInto(root, messages);
  return run;
}

// The host, made once, with what a run of either kind changes in it
// learnt on a host made alike; false when it could not be made.
bool KeptPostingHost(HostKeeper& keeper, int replies, int messages) {
  std::string trial = MakePostingHost(replies, messages);
  if (trial.empty()) return false;
  HostChanges changes = LearnChanges(trial, [&] { InProcess(trial, messages, false); });
  AddChanges(changes, LearnChanges(trial, [&] { WholeDoor(trial, messages); }));
  std::error_code ignored;
  fs::remove_all(trial, ignored);
  std::string root = MakePostingHost(replies, messages);
  if (root.empty()) return false;
  KeepHost(keeper, root, changes);
  return true;
}

// The host put back as made, with the reply packet given in C:\IN, and
// nothing of it or of any run before still being written out while the
// next run is timed.
const std::string& Restored(const HostKeeper& keeper, const std::string& packet) {
  RestoreHost(keeper);
  std::ofstream(keeper.Root + "/IN/NORDATST.REP", std::ios::binary | std::ios::trunc) << packet;
  sync();
  return keeper.Root;
}

// Replies a second of posting: the packet's run less the empty packet's.
double Rate(const Run& packet, double empty) {
  if (packet.Seconds < 0 || packet.Posted <= 0 || packet.Seconds <= empty) return -1;
  return double(packet.Posted) / (packet.Seconds - empty);
}

}  // namespace

int main(int argc, char** argv) {
  const char* usage = "posting_bench [REPLIES [MESSAGES [ROUNDS]]]   (defaults 500, 60000 and 3)";
  std::vector<std::string> args = BenchArguments(argc, argv, usage);
  int replies = static_cast<int>(CountArgument(args, 0, 500, 1, usage));
  int messages = static_cast<int>(CountArgument(args, 1, 60000, 1, usage));
  int rounds = static_cast<int>(CountArgument(args, 2, 3, 1, usage));
  printf("posting %d replies into a board of %d messages, %d rounds\n", replies, messages, rounds);
  HostKeeper host;
  std::string packetBytes = PacketBytes(replies), emptyBytes = PacketBytes(0);
  if (packetBytes.empty() || emptyBytes.empty() || !KeptPostingHost(host, replies, messages)) {
    fprintf(stderr, "posting_bench: gthost make failed\n");
    return 1;
  }

  std::vector<Run> packets, doorPackets;
  double empty = -1, doorEmpty = -1;  // the quickest of all the empty packet's runs of each kind
  // A round that failed is run again, up to as many again, and never shown.
  for (int round = 1; int(packets.size()) < rounds && round <= 2 * rounds; ++round) {
    Run packet, doorPacket;
    std::vector<double> here, whole;
    bool failed = false;
    for (int k = 0; k < Tries; ++k) {
      Run runs[2] = {InProcess(Restored(host, packetBytes), messages, k == 0),
                     WholeDoor(Restored(host, packetBytes), messages)};
      here.push_back(InProcess(Restored(host, emptyBytes), messages, false).Seconds);
      whole.push_back(WholeDoor(Restored(host, emptyBytes), messages).Seconds);
      Run* quickest[2] = {&packet, &doorPacket};
      for (int kind = 0; kind < 2; ++kind) {
        failed = failed || runs[kind].Seconds < 0 || runs[kind].Posted <= 0;
        if (k == 0) {
          *quickest[kind] = runs[kind];  // with the posted count and, for the in-process run, the scan pass and cat
        } else {
          quickest[kind]->Seconds = std::min(quickest[kind]->Seconds, runs[kind].Seconds);
        }
      }
    }
    double emptyHere = *std::min_element(here.begin(), here.end());
    double emptyWhole = *std::min_element(whole.begin(), whole.end());
    printf("  round %d: in process %.3f s, empty %.3f s; whole door %.3f s, empty %.3f s (%ld and %ld posted)\n",
           round, packet.Seconds, emptyHere, doorPacket.Seconds, emptyWhole, packet.Posted, doorPacket.Posted);
    failed = failed || packet.Posted != doorPacket.Posted || packet.Cat < 0 ||
             *std::max_element(here.begin(), here.end()) < 0 || *std::max_element(whole.begin(), whole.end()) < 0;
    if (failed || emptyHere < 0 || emptyWhole < 0) {
      printf("  round %d failed; not counted\n", round);
      continue;
    }
    packets.push_back(packet);
    doorPackets.push_back(doorPacket);
    empty = empty < 0 ? emptyHere : std::min(empty, emptyHere);
    doorEmpty = doorEmpty < 0 ? emptyWhole : std::min(doorEmpty, emptyWhole);
  }
  std::error_code ignored;
  fs::remove_all(host.Root, ignored);
  std::vector<double> inProcess, door, agreement, scan, cat;
  for (size_t k = 0; k < packets.size(); ++k) {
    double here = Rate(packets[k], empty), whole = Rate(doorPackets[k], doorEmpty);
    if (here < 0 || whole < 0) continue;  // a packet no slower than the empty one says nothing
    inProcess.push_back(here);
    door.push_back(whole);
    agreement.push_back(here / whole);
    scan.push_back(packets[k].Scan);
    cat.push_back(packets[k].Cat);
  }
  if (int(inProcess.size()) < rounds) {
    printf("only %zu of %d rounds succeeded: no figures\n", inProcess.size(), rounds);
    return 1;
  }
  long posted = packets[0].Posted;
  double here = Median(inProcess), whole = Median(door), agrees = Median(agreement);
  auto [least, most] = std::minmax_element(agreement.begin(), agreement.end());
  printf("medians of %zu rounds, each the quickest of %d runs, less the quickest empty packet's run of its kind\n",
         inProcess.size(), Tries);
  printf("  empty packet     %8.3f s in process, %.3f s whole door\n", empty, doorEmpty);
  printf("  posted           %8ld\n", posted);
  printf("  in process       %8.0f replies/s\n", here);
  printf("  whole door       %8.0f replies/s   in process / whole door %.2f [%.2f - %.2f] (%s 20 %%)\n", whole,
         agrees, *least, *most, agrees >= 0.8 && agrees <= 1.2 ? "within" : "NOT within");
  printf("  scan pass        %8.3f ms\n", Median(scan) * 1e3);
  printf("  cat MESSAGE.CTL  %8.3f ms   pass / cat %.2f\n", Median(cat) * 1e3, Median(scan) / Median(cat));
  PrintFigure("replies_per_s", here);
  PrintFigure("door_replies_per_s", whole);
  PrintFigure("agreement", agrees);
  PrintFigure("scan_ms", Median(scan) * 1e3);
  PrintFigure("cat_ms", Median(cat) * 1e3);
  return 0;
}

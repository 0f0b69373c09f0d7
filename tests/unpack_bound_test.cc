// Reply packets that would take the node's disk or hold the node: archives
// that unpack past the bound, ARJ members that climb out, a door killed
// while it unpacks, and the leftovers of a dead run found at start-up.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include "dosbin/crc32.h"
#include "tests/program_runner.h"
#include "tests/reply_packet.h"

namespace fs = std::filesystem;

namespace {

bool Has(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

std::string DoorLog(const SampleHost& host) { return ReadHostFile(SamplePath(host, "GT/LOGS/NORDA1.LOG")); }

ProgramResult RunShell(const std::string& folder, const std::string& script) {
  ProgramRun run;
  run.Env = {{"PATH", "/usr/bin:/bin"}, {"HOME", folder}, {"LANG", "C"}};
  run.WorkingDir = folder;
  run.Args = {"-c", script};
  run.TimeoutSeconds = 120;
  return RunProgram("/bin/sh", run);
}

// Bytes below a folder now, counting files that vanish while it is read as 0.
uint64_t BytesBelow(const std::string& folder) {
  uint64_t total = 0;
  std::error_code error;
  for (fs::recursive_directory_iterator entry(folder, error), end; !error && entry != end; entry.increment(error)) {
    std::error_code sizeError;
    if (entry->is_regular_file(sizeError)) {
      uintmax_t size = entry->file_size(sizeError);
      if (!sizeError) total += size;
    }
  }
  return total;
}

// Runs the prepack upload while another thread samples the work folder;
// the largest it grew to.
uint64_t UploadWatchingTheWorkFolder(const SampleHost& host, DoorRun& run) {
  std::atomic<bool> running{true};
  uint64_t largest = 0;
  std::thread watcher([&] {
    while (running) {
      largest = std::max(largest, BytesBelow(host.Root + "/NORDA1.WRK"));
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
  });
  run = RunPrepackUpload(host);
  running = false;
  watcher.join();
  return largest;
}

std::string GoodReply() {
  ReplyMessage reply;
  reply.Subject = "Bounded";
  reply.Text = QwkText({"a reply that must not be posted"});
  return ReplyMessageFile("NORDATST", {reply});
}

void AppendConfigLine(const SampleHost& host, const std::string& line) {
  std::ofstream(SamplePath(host, "GT/NORDA.CNF"), std::ios::app) << line << "\r\n";
}

// Whether a process has ended (gone, or a zombie nobody collects).
bool ProcessEnded(pid_t pid) {
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  std::string line;
  if (!std::getline(stat, line)) return true;
  size_t close = line.rfind(')');
  return close == std::string::npos || line.substr(close + 2, 1) == "Z";
}

// A parent-death signal reaches a child only once its parent has gone, and
// a grandchild only once that child has: the kill travels down the line of
// processes after the door's output has closed. True when the process ended
// within the limit, which only a process that never ends runs out.
bool ProcessEndsSoon(pid_t pid) {
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (!ProcessEnded(pid)) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return true;
}

pid_t ParentOf(pid_t pid) {
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  std::string line;
  std::getline(stat, line);
  size_t close = line.rfind(')');
  return close == std::string::npos ? 0 : std::atoi(line.c_str() + close + 4);
}

}  // namespace

// A member that packs small and unpacks large, more members than any reply
// has, and a message file past the sysop's own RS: each is refused as too
// large, nothing is posted, and the work folder never holds more than the
// bound on its way.
TEST(ReplyUnpackBound, PacketsPastTheBoundAreRefusedAsTooLarge) {
  SampleHost base = MakeSampleHost();
  std::string made = MakeTempFolder("bomb");
  WriteHostFile(made + "/NORDATST.MSG", GoodReply());
  ProgramResult zipped = RunShell(made, "zip -q -j BOMB.REP NORDATST.MSG && head -c 268435456 /dev/zero | zip -q BOMB.REP -");
  ASSERT_EQ(zipped.ExitCode, 0) << zipped.Output;
  std::string bomb = ReadHostFile(made + "/BOMB.REP");
  ASSERT_LT(bomb.size(), 1u << 20);

  std::vector<std::pair<std::string, std::string>> many = {{"NORDATST.MSG", GoodReply()}};
  for (int i = 0; i < 70; ++i) many.push_back({"F" + std::to_string(i) + ".TXT", "x"});
  ReplyMessage longReply;
  longReply.Subject = "Long";
  longReply.Text = QwkText(std::vector<std::string>(200, std::string(70, 'y')));
  struct Case {
    std::string Name;
    std::string ConfigLine;  // "" none
    uint64_t Largest;        // the most the work folder may hold on the way
  } cases[] = {
      {"bomb", "", 64u << 20},
      {"members", "", 1u << 20},
      {"RS", "RS=8       <- kilobytes", 1u << 20},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    SampleHost host = CopyOfHost(base, c.Name);
    fs::create_directories(host.Root + "/IN");
    if (c.Name == "bomb") WriteHostFile(host.Root + "/IN/NORDATST.REP", bomb);
    if (c.Name == "members") WriteZipArchive(host.Root + "/IN/NORDATST.REP", many);
    if (c.Name == "RS") PlaceReplyPacket(host, ReplyMessageFile("NORDATST", {longReply}));
    if (!c.ConfigLine.empty()) AppendConfigLine(host, c.ConfigLine);
    std::string boards = AllBoardFiles(host);
    DoorRun run;
    uint64_t largest = UploadWatchingTheWorkFolder(host, run);
    EXPECT_EQ(run.Result.ExitCode, 0) << run.Screen;
    EXPECT_TRUE(Has(run.Screen, "Your uploaded packet is too large.  Cannot process.")) << run.Screen;
    EXPECT_TRUE(Has(DoorLog(host), "reply packet [NORDATST.REP] too large: more than ")) << DoorLog(host);
    EXPECT_TRUE(AllBoardFiles(host) == boards);
    EXPECT_LE(largest, c.Largest);
    EXPECT_FALSE(HostFileExists(SamplePath(host, "NORDA1.WRK")));
  }
}

// arj itself would wait for an answer on a member named "..\..\EE.TX", and
// hold the node until the door's limit: the member comes out flat, at once,
// beside the reply that is posted.
TEST(ReplyUnpackBound, ArjMemberClimbingOutComesOutFlatAndTheReplyPosts) {
  SampleHost host = MakeSampleHost();
  std::string made = MakeTempFolder("arj");
  ReplyMessage reply;
  reply.Subject = "Through ARJ";
  reply.Text = QwkText({"posted"});
  WriteHostFile(made + "/NORDATST.MSG", ReplyMessageFile("NORDATST", {reply}));
  fs::create_directories(made + "/ZZ");
  WriteHostFile(made + "/ZZ/EVIL.TXT", "outside");
  ProgramResult packed = RunShell(made, "arj a R.ARJ NORDATST.MSG ZZ/EVIL.TXT >/dev/null");
  ASSERT_EQ(packed.ExitCode, 0) << packed.Output;
  std::string archive = ReadHostFile(made + "/R.ARJ");
  // The same length, and the member's basic header sealed again (CRC-32 of
  // the header that follows the mark 60h EAh and its 16-bit size).
  size_t name = archive.find("ZZ/EVIL.TXT");
  ASSERT_NE(name, std::string::npos);
  archive.replace(name, 11, "..\\..\\EE.TX");
  size_t mark = archive.rfind("\x60\xEA", name);
  size_t size = static_cast<unsigned char>(archive[mark + 2]) | (static_cast<unsigned char>(archive[mark + 3]) << 8);
  uint32_t crc = Crc32(archive.substr(mark + 4, size));
  for (int i = 0; i < 4; ++i) archive[mark + 4 + size + i] = static_cast<char>((crc >> (8 * i)) & 0xFF);
  fs::create_directories(host.Root + "/IN");
  WriteHostFile(host.Root + "/IN/NORDATST.REP", archive);

  auto started = std::chrono::steady_clock::now();
  DoorRun run = RunPrepackUpload(host);
  EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(60));
  EXPECT_EQ(run.Result.ExitCode, 0) << run.Screen;
  EXPECT_FALSE(MessageWithSubject(host, "0", "Through ARJ").empty()) << run.Screen;
  for (const auto& entry : fs::recursive_directory_iterator(host.Root))
    EXPECT_EQ(entry.path().filename().string().find("EE.TX"), std::string::npos) << entry.path();
  EXPECT_FALSE(HostFileExists(SamplePath(host, "NORDA1.WRK")));
}

// A door killed (by the BBS, a hung node's watchdog) while its unpacker
// runs takes the unpacker and the unpacker's own tool along at once.
TEST(ReplyUnpackBound, AKilledDoorTakesItsUnpackerAlong) {
  SampleHost host = MakeSampleHost();
  PlaceReplyPacket(host, GoodReply());
  // An unzip that notes its own pid and its parent's (PKUNZIP.EXE) and then
  // takes its time.
  std::string tools = MakeTempFolder("slow-unzip");
  std::string marker = tools + "/pids";
  WriteHostFile(tools + "/unzip", "#!/bin/sh\necho $$ $PPID > " + marker + ".tmp\nmv " + marker + ".tmp " + marker +
                                      "\nexec sleep 60\n");
  chmod((tools + "/unzip").c_str(), 0755);
  DoorRun run;
  std::thread door([&] { run = RunPrepackUpload(host, "-", {{"PATH", tools + ":" + host.Env.at("PATH")}}); });
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (!HostFileExists(marker) && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  ASSERT_TRUE(HostFileExists(marker));
  pid_t tool = 0, unpacker = 0;
  std::istringstream(ReadHostFile(marker)) >> tool >> unpacker;
  pid_t doorPid = ParentOf(unpacker);
  ASSERT_GT(doorPid, 1);
  ASSERT_EQ(kill(doorPid, SIGKILL), 0);
  auto killed = std::chrono::steady_clock::now();
  door.join();
  // The door's output ends only when every holder of it has gone.
  EXPECT_LT(std::chrono::steady_clock::now() - killed, std::chrono::seconds(10));
  EXPECT_FALSE(run.Result.TimedOut);
  EXPECT_TRUE(ProcessEndsSoon(unpacker));
  EXPECT_TRUE(ProcessEndsSoon(tool));
}

// What a dead run left in the work folder (a reply's message file, a dead
// unpacker's staging folder, foreign files) is gone after the next run, and
// the message file is never taken for the next caller's reply.
TEST(ReplyUnpackBound, StartUpEmptiesWhatADeadRunLeft) {
  SampleHost host = MakeSampleHost();
  std::string work = host.Root + "/NORDA1.WRK";
  fs::create_directories(work + "/.norda-Ab12Cd");
  for (int i = 0; i < 20; ++i) WriteHostFile(work + "/.norda-Ab12Cd/F" + std::to_string(i), "partial");
  WriteHostFile(work + "/NORDATST.MSG", GoodReply());
  WriteHostFile(work + "/FOREIGN.TXT", "x");
  fs::create_directories(host.Root + "/IN");
  WriteZipArchive(host.Root + "/IN/NORDATST.REP", {{"OTHER.MSG", "x"}});
  std::string boards = AllBoardFiles(host);

  DoorRun run = RunPrepackUpload(host);
  EXPECT_EQ(run.Result.ExitCode, 0) << run.Screen;
  EXPECT_TRUE(Has(run.Screen, "Your uploaded packet contains no NORDATST.MSG file.  Cannot process.")) << run.Screen;
  EXPECT_TRUE(AllBoardFiles(host) == boards);
  EXPECT_TRUE(Has(DoorLog(host), "emptied work folder [C:\\NORDA1.WRK]: 23 files left by an earlier run"))
      << DoorLog(host);
  EXPECT_FALSE(HostFileExists(work));

  // A clean start logs nothing of the kind.
  std::string before = DoorLog(host);
  run = RunPrepackUpload(host);
  EXPECT_EQ(DoorLog(host).find("emptied work folder", before.size()), std::string::npos);
}

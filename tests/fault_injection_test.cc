// A fault at each file operation of whole sessions: the n-th file operation
// of the run fails (NORDA_FAIL_OPERATION=n,error), for every n up to the
// session's count. Each time the door must end by itself through its
// leaving, restore the node's PID record, and leave every host file as it
// was or as the session without a fault leaves it, record by record (logs
// only grow); no membership is left half made; the last-read pointers move
// only for a packet that was delivered whole.
//
// Each session tries every third or fifth operation (its Stride);
// NORDA_FAULT_STRIDE=k tries every k-th of every session (1 tries them all,
// as scripts/faults.sh does). Each session is split into shards, separate
// test cases that ctest runs in parallel.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/wait.h>

#include <filesystem>
#include <regex>
#include <sstream>

#include "platform/dos/dos.h"
#include "store/user_settings.h"
#include "tests/caller_line.h"
#include "tests/program_runner.h"
#include "tests/reply_packet.h"

namespace fs = std::filesystem;

namespace {

const std::vector<std::string> LocalJohn = {"-", "C:", "XXL-JOHN", "DOE", "X"};
// A caller new to the door first sees the "$newuser" help.
const std::string NewUserKeys = std::string(30, 'x') + "\r" + "G\r";

// S)elect over all conferences: join VALIDATE (waits for validation, shows
// its WELCOME, Enter), LOCALMAIL and INTLCHAT (whose old slot and freed
// record are taken again), leave BIG, flag ARCHIVE "for you", move NEWS's
// last-read pointer, D)etails (Enter after the routings, at the More prompt
// of the board directory and after it), then Quit, which saves the flags,
// and Goodbye.
const std::string SelectKeys = "S\r\rJ 8\r\rJ 2\rJ 20\rU 3\rF 9 1\rL 5 3\rD\r\r\r\rQ\rG\r";
// C)onfig: protocol X, compression ARJ, limits per conference, per packet
// and size, the prompt's timeout, every switch flipped, then Quit, which
// saves them, and Goodbye.
const std::string ConfigKeys = "C\rT\rX\rC\rA\rM\r25\rP\r300\rS\r200K\rO\r30\rA\rZ\rN\rB\rR\rW\rY\rQ\rG\r";

struct FaultSession {
  const char* Name;
  std::vector<std::string> Args;
  std::string Keys;
  const char* Packet;  // where a delivered packet lies below the root; nullptr when none is sent
  bool Posts = false;  // posts a reply: each board is whole, as before or as after
  // Every Stride-th operation is tried in ctest: the sessions that share
  // most of their operations (start-up, leaving) with the others are sparser.
  int Stride = 3;
  const char* CleanEnd = nullptr;  // on the last screen of the run without a fault
  // A caller on the door's line, as the BBS starts it (drop file, serial
  // port): the keys are typed once the main menu is there.
  bool OnLine = false;
};

const FaultSession Sessions[] = {
    {"Prepack", {"-", "C:", "XXD-JOHN", "DOE", "C:\\OUT"}, "", "OUT/NORDATST.QWK"},
    {"LocalDownload", LocalJohn, "D\rG\r", "GT/QWKOUT/NORDATST.QWK"},
    {"ResetUpload", LocalJohn, "R\rU\rG\r", nullptr},
    {"PrepackUpload", {"-", "C:", "XXU-JOHN", "DOE", "C:\\IN"}, "", nullptr, true},
    {"SelectJoinLeave", LocalJohn, SelectKeys, nullptr, false, 5, "Saving changes ..."},
    {"ConfigSave", LocalJohn, ConfigKeys, nullptr, false, 5, "Saving changes ..."},
    {"RemoteGoodbye", {"-", "C:"}, "g\r", nullptr, false, 5, "  Thanks for calling ...", true},
};
constexpr int Shards = 6;
// Taken in turn as the tried operations go on, so that each stride meets
// each. File not found is left out: to the door it means the file is not
// there, which is no fault of an existing one.
const int Errors[] = {DosAccessDenied, DosDiskReadError, DosDiskWriteError, DosLockViolation, DosGeneralFailure};

// Record sizes of the host's record files, by name.
const std::map<std::string, size_t> RecordSizes = {
    {"NORDA.CTL", 220},   {"USER.CTL", 176},    {"USER.IDX", 6},       {"USER_MSG.CTL", 16},
    {"USER_MSG.IDX", 6},  {"MESSAGE.CTL", 128}, {"PID_FILE.BBS", 384},
};
// A NORDA.CTL record holds a caller's counts, times and on-line mark, which
// the door saves at several points of the call, beside the caller's key and
// choices (timeout, protocol, archiver, limits, switches, scan flags), which
// are as before or as the run without a fault leaves them, all together.
std::string SettingsChoices(const std::string& record) {
  using namespace SettingsLayout;
  if (record.size() != SettingsRecordSize) return record;
  return record.substr(Marker, LastCall) + record.substr(TimeoutSeconds, CallCount - TimeoutSeconds) +
         record.substr(MaxPacketKb, KbDownloaded - MaxPacketKb) + record.substr(Unattended);
}

int FaultStride(const FaultSession& session) {
  const char* stride = getenv("NORDA_FAULT_STRIDE");
  return stride && atoi(stride) > 0 ? atoi(stride) : session.Stride;
}

std::string FileName(const std::string& path) { return fs::path(path).filename().string(); }

// Files whose bytes differ from run to run: the screen, and packets (time
// stamps inside), which the pointer rule checks instead.
bool VariesByRun(const std::string& path) {
  return fs::path(path).extension() == ".QWK" || path == "screen.txt";
}

// Logs (the door's and the host's) only grow, with time stamps of their own
// run: what one held before the run stays at its head.
bool IsLog(const std::string& path) { return fs::path(path).extension() == ".LOG"; }

// A record is as before or as after; a settings record that either run
// changed may differ in its counts and times.
bool RecordSound(const std::string& name, const std::string& record, const std::string& before,
                 const std::string& clean) {
  if (record == before || record == clean) return true;
  if (name != "NORDA.CTL" || before == clean) return false;
  std::string choices = SettingsChoices(record);
  return choices == SettingsChoices(before) || choices == SettingsChoices(clean);
}

// A record file changed by whole records: each record is the one before the
// run or the one the run without a fault leaves.
std::string RecordFault(const std::string& path, const std::string& after, const std::string* before,
                        const std::string* clean) {
  size_t size = RecordSizes.at(FileName(path));
  if (after.size() % size != 0) return "a partial record: " + std::to_string(after.size()) + " bytes";
  auto recordOf = [size](const std::string* file, size_t at) {
    return file && at < file->size() ? file->substr(at, size) : std::string();
  };
  for (size_t at = 0; at < after.size(); at += size) {
    if (!RecordSound(FileName(path), after.substr(at, size), recordOf(before, at), recordOf(clean, at)))
      return "record " + std::to_string(at / size) + " is neither as before nor as after";
  }
  return "";
}

// What is wrong with a host file after the run, or "".
std::string FileFault(const std::string& path, const Snapshot& before, const Snapshot& after, const Snapshot& clean) {
  auto find = [&path](const Snapshot& files) -> const std::string* {
    auto at = files.find(path);
    return at == files.end() ? nullptr : &at->second;
  };
  const std::string* was = find(before);
  const std::string* now = find(after);
  const std::string* cleanly = find(clean);
  // The door's work folder is its own; the next call empties it.
  if (VariesByRun(path) || path.rfind("NORDA1.WRK/", 0) == 0) return "";
  if (IsLog(path)) return !was || (now && now->starts_with(*was)) ? "" : "lines before the run lost";
  if (now == nullptr) return was && cleanly ? "deleted" : "";
  if ((was && *now == *was) || (cleanly && *now == *cleanly)) return "";
  if (RecordSizes.count(FileName(path))) return RecordFault(path, *now, was, cleanly);
  return was ? "changed" : "created";
}

// A board's files: its MESSAGE.CTL and its texts, by the board's folder.
std::string BoardOf(const std::string& path) {
  fs::path file = path;
  if (file.filename() == "MESSAGE.CTL") return file.parent_path().string();
  if (file.parent_path().filename() == "GTMSGS") return file.parent_path().parent_path().string();
  return "";
}

// A board that is neither all as before nor all as after: a header without
// its text, or a text without its header.
std::string HalfPostedBoard(const Snapshot& before, const Snapshot& after, const Snapshot& clean) {
  std::map<std::string, std::pair<bool, bool>> boards;  // folder -> (all as before, all as after)
  auto bytesOf = [](const Snapshot& files, const std::string& path) {
    auto at = files.find(path);
    return at == files.end() ? std::string("(none)") : at->second;
  };
  std::set<std::string> paths;
  for (const Snapshot* files : std::initializer_list<const Snapshot*>{&before, &after, &clean})
    for (const auto& entry : *files) paths.insert(entry.first);
  for (const std::string& path : paths) {
    std::string board = BoardOf(path);
    if (board.empty()) continue;
    auto& [asBefore, asClean] = boards.try_emplace(board, true, true).first->second;
    asBefore = asBefore && bytesOf(after, path) == bytesOf(before, path);
    asClean = asClean && bytesOf(after, path) == bytesOf(clean, path);
  }
  for (const auto& [board, state] : boards)
    if (!state.first && !state.second) return board;
  return "";
}

// A membership the door would misread at the next call: a slot of the
// caller's (not left) that names a record missing from USER_MSG.CTL, freed,
// or another member's. As the host stand-in reads the boards.
std::string HalfMadeMembership(const SampleHost& host) {
  ProgramRun run;
  run.Env = host.Env;
  run.Args = {"caller", host.Root, "JOHN DOE"};
  std::string report = RunProgram(BuiltProgram("gthost"), run).Output;
  std::smatch hash;
  if (!std::regex_search(report, hash, std::regex("\n  hash: (\\d+)\n"))) return "no caller: " + report;
  std::istringstream lines(report);
  for (std::string line; std::getline(lines, line);) {
    if (line.rfind("conference ", 0) != 0 || line.find(": member (") == std::string::npos) continue;
    if (line.find(" free 0 ") == std::string::npos || !line.ends_with(" hash " + hash[1].str())) return line;
  }
  return "";
}

bool PointersMoved(const Snapshot& before, const Snapshot& after) {
  for (const auto& [path, bytes] : before) {
    if (FileName(path) != "USER_MSG.CTL") continue;
    auto now = after.find(path);
    if (now == after.end() || now->second != bytes) return true;
  }
  return false;
}

std::string PacketMessages(const std::string& packet) {
  ProgramRun run;
  run.Args = {"-p", packet, "MESSAGES.DAT"};
  return RunProgram("/usr/bin/unzip", run).Output;
}

// The sample host after JOHN DOE's first call (a local one; the drop file
// has him on the line at 38400 bps), with a pointer file waiting in the
// local upload folder and a reply packet of one message in C:\IN; made once
// per test program. JOHN DOE's prompts count down from one second, so that
// the hang-up after a download comes at once.
const SampleHost& BaseHost() {
  static SampleHost host = [] {
    SampleHost made = MakeSampleHost({"--big", "5", "--speed", "38400,14400"});
    DoorRun first = RunDoor(made, LocalJohn, NewUserKeys);
    if (first.Result.ExitCode != 0) ADD_FAILURE() << "the first call failed:\n" << first.Screen;
    std::string settingsPath = SamplePath(made, "GT/LINES/NORDA.CTL");
    std::string settings = ReadHostFile(settingsPath);
    settings[220 + 43] = 1;  // JOHN DOE's record, TimeoutSeconds
    WriteHostFile(settingsPath, settings);
    fs::create_directories(made.Root + "/OUT");
    std::string pointers;
    for (int n = 0; n < 510; ++n) pointers += std::string("\x02\x00\x00\x00", 4);
    WriteHostFile(SamplePath(made, "GT/FILES/UPLOADS") + "/NORDATST.PTR", pointers);
    ReplyMessage reply;
    reply.Text = QwkText({"A reply that is posted whole or not at all."});
    PlaceReplyPacket(made, ReplyMessageFile("NORDATST", {reply}));
    return made;
  }();
  return host;
}

// True once the main menu is on the line; false when the door ended first
// (before it opened the line, the caller sees no hang-up).
bool MenuShown(Line& line) {
  for (int second = 0; second < 60; ++second) {
    if (ReadUntil(line, MenuPrompt, 0, 1)) return true;
    siginfo_t ended{};
    if (waitid(P_PID, static_cast<id_t>(line.Door), &ended, WEXITED | WNOHANG | WNOWAIT) == 0 && ended.si_pid != 0)
      return false;
  }
  return false;
}

// A run of the session with NORDA_FAIL_OPERATION set.
DoorRun RunSession(const SampleHost& host, const FaultSession& s, const std::string& failAt) {
  std::map<std::string, std::string> env = {{"NORDA_FAIL_OPERATION", failAt}};
  if (!s.OnLine) return RunDoor(host, s.Args, s.Keys, env);
  std::string output = host.Root + ".out";
  Line line = StartDoorOnLine(host, env, output);
  if (MenuShown(line)) Type(line, s.Keys);
  DoorRun run;
  run.Result.ExitCode = FinishDoor(line);
  run.Result.Output = ReadHostFile(output);
  run.Screen = ReadHostFile(host.Root + "/screen.txt");
  fs::remove(output);
  return run;
}

struct CleanRun {
  uint32_t Operations = 0;
  Snapshot After;
  std::string Messages;  // MESSAGES.DAT of the packet delivered
};

const CleanRun& CleanRunOf(int session) {
  static std::map<int, CleanRun> runs;
  auto known = runs.find(session);
  if (known != runs.end()) return known->second;
  const FaultSession& s = Sessions[session];
  SampleHost host = CopyOfHost(BaseHost(), "faults");
  DoorRun run = RunSession(host, s, "0");
  CleanRun clean;
  std::smatch count;
  if (std::regex_search(run.Result.Output, count, std::regex("not reached in (\\d+) operations")))
    clean.Operations = static_cast<uint32_t>(std::stoul(count[1]));
  EXPECT_GT(clean.Operations, 0u) << run.Result.Output << run.Screen;
  clean.After = TakeSnapshot(host.Root);
  EXPECT_EQ(run.Screen.find("fatal error"), std::string::npos) << run.Screen;
  if (s.CleanEnd) {
    EXPECT_NE(run.Screen.find(s.CleanEnd), std::string::npos) << run.Screen;
  }
  if (s.Posts) {
    Snapshot before = TakeSnapshot(BaseHost().Root);
    EXPECT_NE(before["GT/MSG/MAIN/MESSAGE.CTL"], clean.After["GT/MSG/MAIN/MESSAGE.CTL"]) << "nothing posted";
  }
  if (s.Packet) clean.Messages = PacketMessages(host.Root + "/" + s.Packet);
  fs::remove_all(host.Root);
  return runs[session] = clean;
}

void RunWithFault(int session, uint32_t n, const Snapshot& before) {
  const FaultSession& s = Sessions[session];
  const CleanRun& clean = CleanRunOf(session);
  int error = Errors[n / static_cast<uint32_t>(FaultStride(s)) % std::size(Errors)];
  SampleHost host = CopyOfHost(BaseHost(), "faults");
  std::string setting = std::to_string(n) + "," + std::to_string(error);
  DoorRun run = RunSession(host, s, setting);
  SCOPED_TRACE("operation " + setting + "\n" + run.Screen);

  EXPECT_FALSE(run.Result.TimedOut);
  EXPECT_EQ(run.Result.ExitCode, 0) << run.Result.Output;
  for (const char* report : {"Sanitizer", "runtime error", "terminate called"})
    EXPECT_EQ(run.Result.Output.find(report), std::string::npos) << run.Result.Output;
  EXPECT_NE(run.Result.Output.find("NORDA_FAIL_OPERATION: operation " + std::to_string(n) + " of"),
            std::string::npos) << run.Result.Output;
  bool farewell = run.Screen.find("Returning to board ...") != std::string::npos ||
                  run.Screen.find("Thanks for calling ...") != std::string::npos;
  EXPECT_TRUE(farewell);

  Snapshot after = TakeSnapshot(host.Root);
  EXPECT_TRUE(after["GT/LINES/PID_FILE.BBS"] == before.at("GT/LINES/PID_FILE.BBS")) << "PID record not restored";
  std::set<std::string> paths;
  for (const Snapshot* files : std::initializer_list<const Snapshot*>{&before, &after, &clean.After})
    for (const auto& entry : *files) paths.insert(entry.first);
  for (const std::string& path : paths) {
    std::string fault = FileFault(path, before, after, clean.After);
    EXPECT_EQ(fault, "") << path;
  }
  if (s.Posts) {
    EXPECT_EQ(HalfPostedBoard(before, after, clean.After), "");
  }
  EXPECT_EQ(HalfMadeMembership(host), "");
  if (s.Packet && PointersMoved(before, after)) {
    EXPECT_TRUE(clean.Messages == PacketMessages(host.Root + "/" + s.Packet)) << "pointers moved, packet not whole";
  }
  fs::remove_all(host.Root);
}

class WholeSession : public ::testing::TestWithParam<std::tuple<int, int>> {};

TEST_P(WholeSession, FaultAtEveryFileOperation) {
  auto [session, shard] = GetParam();
  uint32_t operations = CleanRunOf(session).Operations;
  Snapshot before = TakeSnapshot(BaseHost().Root);
  uint32_t stride = static_cast<uint32_t>(FaultStride(Sessions[session]));
  for (uint32_t n = 1 + static_cast<uint32_t>(shard) * stride; n <= operations; n += Shards * stride) {
    RunWithFault(session, n, before);
    if (HasFailure()) break;  // one failing operation tells enough
  }
}

INSTANTIATE_TEST_SUITE_P(Faults, WholeSession,
                         ::testing::Combine(::testing::Range(0, static_cast<int>(std::size(Sessions))),
                                            ::testing::Range(0, Shards)),
                         [](const ::testing::TestParamInfo<std::tuple<int, int>>& param) {
                           return std::string(Sessions[std::get<0>(param.param)].Name) + "_" +
                                  std::to_string(std::get<1>(param.param));
                         });

}  // namespace

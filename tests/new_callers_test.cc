// Callers new to the door starting on eight nodes of one host at once, round
// after round, every other round on a fresh host where the doors make
// NORDA.CTL and the boards' missing user files together: every door ends
// well, each caller gets a settings record of their own, whole, none that
// holds something is lost, and every Join is there.
#include <gtest/gtest.h>

#include <filesystem>
#include <future>
#include <map>
#include <string>
#include <vector>

#include "tests/program_runner.h"
#include "tests/reply_packet.h"
#include "tools/gthost/host_records.h"

namespace fs = std::filesystem;

namespace {

constexpr int Nodes = 8;
constexpr int Rounds = 30;
constexpr size_t PidRecordSize = 384;

// What the caller on a node does: nodes 1 to 3 download, 4 to 6 upload a
// reply and join two boards, 7 and 8 only join, so that their records are
// free again for the next round's new callers.
enum class Visit { Download, PostAndJoin, JoinOnly };
Visit VisitOf(int node) { return node <= 3 ? Visit::Download : node <= 6 ? Visit::PostAndJoin : Visit::JoinOnly; }

// Two of the boards whose user files the doors make.
const std::vector<std::string> JoinedConferences = {"7", "14"};
const std::vector<std::string> JoinedBoards = {"PRIVMAIL", "CTLONLY"};

ProgramResult RunHost(const std::vector<std::string>& args) {
  ProgramRun run;
  run.Args = args;
  run.Env = {{"PATH", "/usr/bin:/bin"}};
  return RunProgram(BuiltProgram("gthost"), run);
}

// A fresh sample on which no door has run yet, every board without its user
// files but MAIN (whose files the callers are added to), so that the doors
// make them all at once; its node status file has records for nodes 0 to 8:
// the sample's go to node 4, so nodes 5 to 8 get copies of node 4's.
SampleHost MakeEightNodeHost() {
  SampleHost host = MakeSampleHost();
  for (const auto& board : fs::directory_iterator(SamplePath(host, "GT/MSG"))) {
    if (board.path().filename() == "MAIN") continue;
    for (const char* file : {"USER_MSG.IDX", "USER_MSG.CTL"}) fs::remove(board.path() / file);
  }
  std::string pidFile = SamplePath(host, "GT/LINES/PID_FILE.BBS");
  std::string pids = ReadHostFile(pidFile);
  std::string lastPid = pids.substr(pids.size() - PidRecordSize);
  while (pids.size() < (Nodes + 1) * PidRecordSize) pids += lastPid;
  WriteHostFile(pidFile, pids);
  return host;
}

// A user of the host who has read nothing of MAIN yet and never used the door.
void AddCaller(const SampleHost& host, const std::string& name) {
  ASSERT_EQ(RunHost({"user", host.Root, "add", name, "A"}).ExitCode, 0);
  ASSERT_EQ(RunHost({"member", host.Root, name, "MAIN", "--lastread", "0"}).ExitCode, 0);
}

// C:\INn\NORDATST.REP: the joins, and for a poster a reply to MAIN too.
void PlaceNodePacket(const SampleHost& host, int node, const std::string& caller) {
  std::vector<ReplyMessage> messages;
  for (const std::string& conference : JoinedConferences) {
    ReplyMessage join;
    join.To = "VELKO";
    join.From = caller;
    join.Conference = conference;
    join.Subject = "ADD";
    join.Blocks = "1";
    messages.push_back(join);
  }
  if (VisitOf(node) == Visit::PostAndJoin) {
    ReplyMessage reply;
    reply.From = caller;
    reply.Subject = "Hello from " + caller;
    reply.Text = QwkText({"A first call."});
    messages.push_back(reply);
  }
  std::string folder = host.Root + "/IN" + std::to_string(node);
  fs::create_directories(folder);
  WriteZipArchive(folder + "/NORDATST.REP", {{"NORDATST.MSG", ReplyMessageFile("NORDATST", messages)}});
}

// The caller "NEW Rr-n" on node n: a prepack download into C:\OUTn or a
// prepack upload from C:\INn.
std::future<ProgramResult> StartDoor(const SampleHost& host, int node, const std::string& last) {
  std::string n = std::to_string(node);
  bool download = VisitOf(node) == Visit::Download;
  if (download) fs::create_directories(host.Root + "/OUT" + n);
  else PlaceNodePacket(host, node, "NEW " + last);
  ProgramRun run;
  run.Args = {"call", host.Root, "--node", n, "--name", "NEW " + last, "--", "-", "C:",
              download ? "XXD-NEW" : "XXU-NEW", last, download ? "C:\\OUT" + n : "C:\\IN" + n};
  run.Env = {{"PATH", "/usr/bin:/bin"}, {"HOME", host.Root}};
  return std::async(std::launch::async, [run] { return RunProgram(BuiltProgram("gthost"), run); });
}

// Every settings record after the header, by its caller's name, read with
// the host stand-in's own decoder.
std::map<std::string, std::vector<gthost::DoorSettings>> SettingsRecords(const SampleHost& host) {
  std::string file = ReadHostFile(SamplePath(host, "GT/LINES/NORDA.CTL"));
  EXPECT_EQ(file.size() % gthost::kSettingsRecordSize, 0u) << "a partial record";
  std::map<std::string, std::vector<gthost::DoorSettings>> records;
  for (size_t at = gthost::kSettingsRecordSize; at + gthost::kSettingsRecordSize <= file.size();
       at += gthost::kSettingsRecordSize) {
    gthost::DoorSettings record = gthost::DecodeSettings(
        gthost::Bytes(file.begin() + long(at), file.begin() + long(at + gthost::kSettingsRecordSize)));
    records[record.name].push_back(record);
  }
  return records;
}

void ExpectDoorEndedWell(const SampleHost& host, int node, const ProgramResult& result) {
  SCOPED_TRACE("node " + std::to_string(node));
  EXPECT_EQ(result.ExitCode, 0) << result.Output;
  std::string log = ReadHostFile(SamplePath(host, "GT/LOGS/NORDA" + std::to_string(node) + ".LOG"));
  EXPECT_EQ(log.find("fatal error"), std::string::npos) << log;
  if (VisitOf(node) != Visit::Download) return;
  std::string packet = host.Root + "/OUT" + std::to_string(node) + "/NORDATST.QWK";
  EXPECT_TRUE(HostFileExists(packet)) << "no packet built";
  fs::remove(packet);
}

void ExpectJoined(const SampleHost& host, const std::string& caller) {
  std::string report = CallerReport(host, caller);
  for (const std::string& board : JoinedBoards) {
    std::string line = "C:\\GT\\MSG\\" + board + ": member (slot ";
    size_t at = report.find(line);
    EXPECT_NE(at, std::string::npos) << caller << " in " << board << "\n" << report;
    if (at == std::string::npos) continue;
    std::string rest = report.substr(at, report.find('\n', at) - at);
    EXPECT_EQ(rest.find("record missing"), std::string::npos) << rest;
  }
}

}  // namespace

TEST(NewCallers, EightFirstCallersAtOnceAllEndWellWithTheirRecords) {
  SampleHost host;
  std::vector<std::string> kept;  // earlier callers whose records are not free
  for (int round = 0; round < Rounds; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    if (round % 2 == 0) {
      if (!host.Root.empty() && !::testing::Test::HasFailure()) fs::remove_all(host.Root);
      host = MakeEightNodeHost();
      kept.clear();
    }
    std::vector<std::string> names;
    for (int node = 1; node <= Nodes; ++node) {
      names.push_back("R" + std::to_string(round) + "-" + std::to_string(node));
      AddCaller(host, "NEW " + names.back());
    }
    std::vector<std::future<ProgramResult>> doors;
    for (int node = 1; node <= Nodes; ++node) doors.push_back(StartDoor(host, node, names[node - 1]));
    for (int node = 1; node <= Nodes; ++node) ExpectDoorEndedWell(host, node, doors[node - 1].get());

    for (int node = 1; node <= Nodes; ++node) {
      if (VisitOf(node) != Visit::Download) ExpectJoined(host, "NEW " + names[node - 1]);
    }
    for (const std::string& board : JoinedBoards) {
      EXPECT_EQ(ReadHostFile(SamplePath(host, "GT/MSG/" + board + "/USER_MSG.IDX")).size(), 504u * 6) << board;
    }
    // A caller who only joined leaves a free record, which a door starting
    // after that caller left may already have given to its own caller.
    std::map<std::string, std::vector<gthost::DoorSettings>> records = SettingsRecords(host);
    std::vector<std::string> expected = kept;
    for (int node = 1; node <= Nodes; ++node) {
      std::string key = "NEW " + names[node - 1];
      if (VisitOf(node) != Visit::JoinOnly || !records[key].empty()) expected.push_back(key);
    }
    kept.clear();
    for (const std::string& key : expected) {
      ASSERT_EQ(records[key].size(), 1u) << key;
      const gthost::DoorSettings& record = records[key].front();
      EXPECT_EQ(record.marker, 26u);
      EXPECT_EQ(record.online, 0u) << key << " has left";
      EXPECT_EQ(record.callCount, 1u) << key;
      if (record.kbDownloaded > 0 || record.messagesUploaded > 0) kept.push_back(key);
    }
    EXPECT_EQ(records.count(""), 0u) << "a record of zeros";
  }
  if (!::testing::Test::HasFailure()) fs::remove_all(host.Root);
}

// Callers new to the door starting on eight nodes of one host at once, round
// after round: each gets a settings record of their own in NORDA.CTL, whole,
// none is lost, and every door builds its packet.
#include <gtest/gtest.h>

#include <filesystem>
#include <future>
#include <map>
#include <string>
#include <vector>

#include "store/user_settings.h"
#include "tests/program_runner.h"

namespace fs = std::filesystem;

namespace {

constexpr int Nodes = 8;
constexpr int Rounds = 10;
constexpr size_t PidRecordSize = 384;

ProgramResult RunHost(const std::vector<std::string>& args) {
  ProgramRun run;
  run.Args = args;
  run.Env = {{"PATH", "/usr/bin:/bin"}};
  return RunProgram(BuiltProgram("gthost"), run);
}

// A user of the host who has read nothing of MAIN yet and never used the door.
void AddCaller(const SampleHost& host, const std::string& name) {
  ASSERT_EQ(RunHost({"user", host.Root, "add", name, "A"}).ExitCode, 0);
  ASSERT_EQ(RunHost({"member", host.Root, name, "MAIN", "--lastread", "0"}).ExitCode, 0);
}

// A prepack run of the caller "NEW Rr-n" on node n, writing into C:\OUTn.
std::future<ProgramResult> StartPrepack(const SampleHost& host, int node, const std::string& last) {
  fs::create_directories(host.Root + "/OUT" + std::to_string(node));
  ProgramRun run;
  run.Args = {"call", host.Root, "--node", std::to_string(node), "--name", "NEW " + last, "--",
              "-", "C:", "XXD-NEW", last, "C:\\OUT" + std::to_string(node)};
  run.Env = {{"PATH", "/usr/bin:/bin"}, {"HOME", host.Root}};
  return std::async(std::launch::async, [run] { return RunProgram(BuiltProgram("gthost"), run); });
}

// Every settings record after the header, by its caller's name.
std::map<std::string, std::vector<UserSettings>> SettingsRecords(const SampleHost& host) {
  std::string file = ReadHostFile(SamplePath(host, "GT/LINES/NORDA.CTL"));
  EXPECT_EQ(file.size() % SettingsRecordSize, 0u) << "a partial record";
  std::map<std::string, std::vector<UserSettings>> records;
  for (size_t at = SettingsRecordSize; at + SettingsRecordSize <= file.size(); at += SettingsRecordSize) {
    UserSettings record;
    DecodeSettings(reinterpret_cast<const uint8_t*>(file.data()) + at, record);
    records[record.UserKey].push_back(record);
  }
  return records;
}

}  // namespace

TEST(NewCallers, EightDoorsAtOnceEachGetARecordOfTheirOwn) {
  SampleHost host = MakeSampleHost();
  // The sample's node status file has records for nodes 0 to 4: nodes 5 to
  // 8 get copies of node 4's.
  std::string pidFile = SamplePath(host, "GT/LINES/PID_FILE.BBS");
  std::string pids = ReadHostFile(pidFile);
  std::string lastPid = pids.substr(pids.size() - PidRecordSize);
  while (pids.size() < (Nodes + 1) * PidRecordSize) pids += lastPid;
  WriteHostFile(pidFile, pids);
  std::vector<std::string> kept;  // earlier callers whose records are not free
  for (int round = 0; round < Rounds; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    // Every other round the door makes NORDA.CTL afresh, eight doors at once.
    if (round % 2 == 0) {
      fs::remove(SamplePath(host, "GT/LINES/NORDA.CTL"));
      kept.clear();
    }
    std::vector<std::string> names;
    for (int node = 1; node <= Nodes; ++node) {
      names.push_back("R" + std::to_string(round) + "-" + std::to_string(node));
      AddCaller(host, "NEW " + names.back());
    }
    std::vector<std::future<ProgramResult>> doors;
    for (int node = 1; node <= Nodes; ++node) doors.push_back(StartPrepack(host, node, names[node - 1]));
    for (int node = 1; node <= Nodes; ++node) {
      ProgramResult result = doors[node - 1].get();
      EXPECT_EQ(result.ExitCode, 0) << "node " << node << "\n" << result.Output;
      std::string packet = host.Root + "/OUT" + std::to_string(node) + "/NORDATST.QWK";
      EXPECT_TRUE(HostFileExists(packet)) << "node " << node << " built no packet";
      fs::remove(packet);
    }

    std::map<std::string, std::vector<UserSettings>> records = SettingsRecords(host);
    std::vector<std::string> expected = kept;
    for (const std::string& name : names) expected.push_back("NEW " + name);
    kept.clear();
    for (const std::string& key : expected) {
      ASSERT_EQ(records[key].size(), 1u) << key;
      const UserSettings& record = records[key].front();
      EXPECT_EQ(record.Marker, 26);
      EXPECT_EQ(record.Online, 0) << key << " has left";
      EXPECT_EQ(record.CallCount, 1) << key;
      if (record.KbDownloaded > 0) kept.push_back(key);  // not free for the next caller
    }
    EXPECT_EQ(records.count(""), 0u) << "a record of zeros";
  }
  if (!::testing::Test::HasFailure()) fs::remove_all(host.Root);
}

// Eight doors on one host at once, each with a caller of its own, building a
// packet and posting a reply packet round after round for a bounded time
// (NORDA_LOAD_SECONDS, a few seconds by default). Afterwards every board is
// read back with the host stand-in: numbers dense, every header with its
// text, links pointing at messages that exist, every reply posted exactly
// once, and each caller's records whole.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "tests/program_runner.h"
#include "tests/reply_packet.h"
#include "tools/gthost/host_config.h"
#include "tools/gthost/host_files.h"
#include "tools/gthost/host_records.h"

namespace fs = std::filesystem;

namespace {

constexpr unsigned Nodes = 8;
constexpr unsigned RepliesPerPacket = 3;

int LoadSeconds() {
  const char* value = std::getenv("NORDA_LOAD_SECONDS");
  int seconds = value ? std::atoi(value) : 0;
  return seconds > 0 ? seconds : 3;
}

ProgramResult RunHost(const std::vector<std::string>& args) {
  ProgramRun run;
  run.Args = args;
  run.Env = {{"PATH", "/usr/bin:/bin"}};
  return RunProgram(BuiltProgram("gthost"), run);
}

std::string CallerName(unsigned node) { return "LOAD " + std::string(1, char('A' + node - 1)); }

std::string ReplySubject(unsigned node, unsigned round, unsigned k) {
  return "Node " + std::to_string(node) + " round " + std::to_string(round) + " reply " + std::to_string(k);
}

std::string ReplyLine(const std::string& subject) { return subject + " text" + std::string(50, '.'); }

// A prepack run ("D" builds into C:\OUTn, "U" posts C:\INn\NORDATST.REP) by
// node n's caller, started as the host starts a door.
ProgramResult Prepack(const SampleHost& host, unsigned node, char kind) {
  const std::string folder = std::string(kind == 'D' ? "OUT" : "IN") + std::to_string(node);
  ProgramRun run;
  run.Args = {"call", host.Root, "--node", std::to_string(node), "--name", CallerName(node), "--",
              "-", "C:", std::string("XX") + kind + "-LOAD", CallerName(node).substr(5), "C:\\" + folder};
  run.Env = {{"PATH", "/usr/bin:/bin"}, {"HOME", host.Root}};
  run.TimeoutSeconds = 120;
  return RunProgram(BuiltProgram("gthost"), run);
}

struct NodeLoad {
  unsigned Rounds = 0;
  std::vector<std::string> Failures;
};

// Download, then upload a fresh reply packet, until the time is up.
void LoadOneNode(const SampleHost& host, unsigned node, std::chrono::steady_clock::time_point until, NodeLoad& load) {
  const std::string out = host.Root + "/OUT" + std::to_string(node);
  const std::string in = host.Root + "/IN" + std::to_string(node);
  fs::create_directories(out);
  fs::create_directories(in);
  do {
    ProgramResult download = Prepack(host, node, 'D');
    if (download.ExitCode != 0) load.Failures.push_back("download: " + download.Output);
    fs::remove(out + "/NORDATST.QWK");
    std::vector<ReplyMessage> replies(RepliesPerPacket);
    for (unsigned k = 0; k < RepliesPerPacket; ++k) {
      replies[k].From = CallerName(node);
      replies[k].Subject = ReplySubject(node, load.Rounds, k);
      replies[k].Text = QwkText({ReplyLine(replies[k].Subject)});
    }
    WriteZipArchive(in + "/NORDATST.REP", {{"NORDATST.MSG", ReplyMessageFile("NORDATST", replies)}});
    ProgramResult upload = Prepack(host, node, 'U');
    if (upload.ExitCode != 0) load.Failures.push_back("upload: " + upload.Output);
    ++load.Rounds;
    if (!load.Failures.empty()) return;
  } while (std::chrono::steady_clock::now() < until);
}

// One message of a `gthost board` report.
struct ReportedMessage {
  unsigned Number = 0;
  std::string Block;
};

std::vector<ReportedMessage> ReportedMessages(const std::string& report) {
  std::vector<ReportedMessage> messages;
  size_t at = 0;
  while ((at = report.find("\nmessage ", at)) != std::string::npos) {
    size_t end = report.find("\nmessage ", at + 1);
    ReportedMessage message;
    message.Number = static_cast<unsigned>(std::atoi(report.c_str() + at + 9));
    message.Block = report.substr(at + 1, end == std::string::npos ? std::string::npos : end - at);
    messages.push_back(message);
    at = end == std::string::npos ? report.size() : end;
  }
  return messages;
}

// What a board holds after its header: each subject with how often it is
// seen, and every fault found in it.
struct BoardContents {
  std::map<std::string, int> Subjects;
  std::vector<std::string> Faults;
};

// Every message of the board numbered in order from the one after the base
// with no gap, its header's own number its place, its text found and its
// links inside the board.
BoardContents ReadBoard(const SampleHost& host, const gthost::ConferenceLine& conference) {
  BoardContents board;
  std::string headers = ReadHostFile(gthost::HostPath(host.Root, conference.folder + "\\MESSAGE.CTL"));
  if (headers.size() % gthost::kMessageRecordSize != 0) board.Faults.push_back("a partial header");
  auto header = [&](unsigned k) {
    return gthost::DecodeMessage(gthost::Bytes(headers.begin() + k * gthost::kMessageRecordSize,
                                               headers.begin() + (k + 1) * gthost::kMessageRecordSize));
  };
  const unsigned count = static_cast<unsigned>(headers.size() / gthost::kMessageRecordSize) - 1;
  const unsigned base = header(0).number;
  std::vector<ReportedMessage> reported = ReportedMessages(BoardReport(host, std::to_string(conference.number)));
  if (reported.size() != count) board.Faults.push_back("the report shows " + std::to_string(reported.size()) + " messages");
  for (unsigned k = 1; k <= count && k <= reported.size(); ++k) {
    gthost::MessageHeader message = header(k);
    const std::string& block = reported[k - 1].Block;
    if (message.number != ((base + k) & 0xFFFF)) board.Faults.push_back("out of place:\n" + block);
    if (block.find("  text: missing") != std::string::npos) board.Faults.push_back("no text:\n" + block);
    for (unsigned link : {message.replyLink1, message.replyLink2, message.replyLink3, message.replyTo})
      if (link != 0 && ((link - base) & 0xFFFF) > count) board.Faults.push_back("a link outside:\n" + block);
    if (message.subject.find(" round ") != std::string::npos &&
        block.find("  | " + ReplyLine(message.subject) + "\n") == std::string::npos)
      board.Faults.push_back("another text:\n" + block);
    ++board.Subjects[message.subject];
  }
  return board;
}

// A board's headers and texts; its members' pointers move with every packet.
Snapshot BoardFiles(const SampleHost& host, const std::string& folder) {
  Snapshot files = TakeSnapshot(gthost::HostPath(host.Root, folder));
  std::erase_if(files, [](const auto& file) { return file.first.rfind("USER_MSG", 0) == 0; });
  return files;
}

}  // namespace

TEST(Load, EightDoorsDownloadingAndUploadingAtOnceLoseAndDoubleNothing) {
  SampleHost host = MakeSampleHost();
  for (unsigned node = 1; node <= Nodes; ++node) {
    ASSERT_EQ(RunHost({"user", host.Root, "add", CallerName(node), "C"}).ExitCode, 0);
    ASSERT_EQ(RunHost({"member", host.Root, CallerName(node), "MAIN", "--lastread", "0"}).ExitCode, 0);
  }
  std::string pidPath = SamplePath(host, "GT/LINES/PID_FILE.BBS");
  std::string pids = ReadHostFile(pidPath);
  for (unsigned node = unsigned(pids.size() / gthost::kPidRecordSize); node <= Nodes; ++node) {
    gthost::Bytes record = gthost::EncodePidRecord(node);
    pids.append(record.begin(), record.end());
  }
  WriteHostFile(pidPath, pids);
  // The replies go to MAIN; every other board keeps its files as they were.
  std::vector<gthost::ConferenceLine> conferences = gthost::ReadConferences(host.Root);
  std::map<std::string, Snapshot> untouched;
  for (const gthost::ConferenceLine& conference : conferences)
    if (conference.number != 0) untouched[conference.folder] = BoardFiles(host, conference.folder);
  const gthost::ConferenceLine& main = conferences.front();
  ASSERT_EQ(main.number, 0u);
  BoardContents before = ReadBoard(host, main);  // the sample's MAIN lacks two texts on purpose

  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(LoadSeconds());
  std::vector<NodeLoad> loads(Nodes);
  std::vector<std::thread> doors;
  for (unsigned node = 1; node <= Nodes; ++node)
    doors.emplace_back([&, node] { LoadOneNode(host, node, until, loads[node - 1]); });
  for (std::thread& door : doors) door.join();

  for (unsigned node = 1; node <= Nodes; ++node)
    for (const std::string& failure : loads[node - 1].Failures) ADD_FAILURE() << "node " << node << " " << failure;
  for (const auto& [folder, files] : untouched)
    EXPECT_TRUE(files == BoardFiles(host, folder)) << folder << " changed";
  BoardContents board = ReadBoard(host, main);
  EXPECT_EQ(board.Faults, before.Faults) << "faults the load made";
  std::map<std::string, int>& after = board.Subjects;
  unsigned posted = 0;
  for (unsigned node = 1; node <= Nodes; ++node) {
    for (unsigned round = 0; round < loads[node - 1].Rounds; ++round)
      for (unsigned k = 0; k < RepliesPerPacket; ++k) {
        EXPECT_EQ(after[ReplySubject(node, round, k)], 1) << ReplySubject(node, round, k);
        ++posted;
      }
  }
  for (const auto& [subject, seen] : before.Subjects) EXPECT_EQ(after[subject], seen) << subject;
  size_t total = 0;
  for (const auto& [subject, seen] : after) total += static_cast<size_t>(seen);
  size_t totalBefore = 0;
  for (const auto& [subject, seen] : before.Subjects) totalBefore += static_cast<size_t>(seen);
  EXPECT_EQ(total, totalBefore + posted) << "a message that is no one's reply";

  // Each caller's door record counts every call and every reply, and no
  // door left a caller online or a node busy.
  std::string settings = ReadHostFile(SamplePath(host, "GT/LINES/NORDA.CTL"));
  EXPECT_EQ(settings.size() % gthost::kSettingsRecordSize, 0u) << "a partial record";
  std::map<std::string, std::vector<gthost::DoorSettings>> records;
  for (size_t at = gthost::kSettingsRecordSize; at + gthost::kSettingsRecordSize <= settings.size();
       at += gthost::kSettingsRecordSize) {
    gthost::DoorSettings record = gthost::DecodeSettings(
        gthost::Bytes(settings.begin() + static_cast<long>(at), settings.begin() + static_cast<long>(at + gthost::kSettingsRecordSize)));
    records[record.name].push_back(record);
  }
  for (unsigned node = 1; node <= Nodes; ++node) {
    SCOPED_TRACE(CallerName(node));
    ASSERT_EQ(records[CallerName(node)].size(), 1u);
    const gthost::DoorSettings& record = records[CallerName(node)].front();
    EXPECT_EQ(record.marker, 26u);
    EXPECT_EQ(record.online, 0u);
    EXPECT_EQ(record.callCount, 2 * loads[node - 1].Rounds);
    EXPECT_EQ(record.messagesUploaded, RepliesPerPacket * loads[node - 1].Rounds);
    EXPECT_EQ(ReadHostFile(pidPath).substr(node * gthost::kPidRecordSize, gthost::kPidRecordSize),
              pids.substr(node * gthost::kPidRecordSize, gthost::kPidRecordSize))
        << "node " << node << " left its PID record changed";
  }
  if (!::testing::Test::HasFailure()) fs::remove_all(host.Root);
}

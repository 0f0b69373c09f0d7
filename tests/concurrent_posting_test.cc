// Doors on several nodes posting reply packets into one board at the same
// moment: every reply lands once, the numbers stay unique and dense, and no
// text is torn or mixed with another's.
#include <gtest/gtest.h>

#include <filesystem>
#include <future>
#include <set>
#include <string>
#include <vector>

#include "tests/program_runner.h"
#include "tests/reply_packet.h"
#include "tools/gthost/call.h"
#include "tools/gthost/host_records.h"

namespace {

// Has several doors upload reply packets into the main board of one sample host at the same time,
// first with 2 doors and then with 8, and checks the board afterwards. A reply's subject and text
// are computed from its door and number alone, so the packets and the expected text come from the
// same helpers. PID records, node folders and packets are all in place before the first door
// starts, and the board is read only after every door's result is in.
constexpr int RepliesPerDoor = 25;
constexpr unsigned MainMessages = 30;

std::string Subject(int door, int reply) { return "Door " + std::to_string(door) + " reply " + std::to_string(reply); }

std::vector<std::string> Lines(int door, int reply) {
  std::vector<std::string> lines;
  for (int k = 1; k <= 4; ++k) lines.push_back(Subject(door, reply) + " line " + std::to_string(k) + std::string(60, '.'));
  return lines;
}

// Node n's prepack upload of C:\IN<n>\NORDATST.REP.
ProgramResult UploadOnNode(const SampleHost& host, int node) {
  ProgramRun run;
  run.Args = {"-", "C:", "XXU-JOHN", "DOE", "C:\\IN" + std::to_string(node)};
  run.Env = host.Env;
  run.Env["GTPATH"] = gthost::PrepareNodeFolder(host.Root, static_cast<unsigned>(node));
  run.WorkingDir = host.Root;
  run.TimeoutSeconds = 120;
  // The doors share one root, so each needs its own screen file, as it needs its own node folder
  // in GTPATH.
  run.Env["NORDA_SCREEN"] = host.Root + "/screen" + std::to_string(node) + ".txt";
  return RunProgram(BuiltProgram("norda"), run);
}

}  // namespace

TEST(ConcurrentPosting, DoorsPostingIntoOneBoardAtOnceKeepEveryReplyWhole) {
  for (int doors : {2, 8}) {
    SCOPED_TRACE(std::to_string(doors) + " doors");
    SampleHost host = MakeSampleHost();
    // The sample's PID_FILE.BBS holds nodes 0 to 4; the host adds a record per node.
    std::string pidPath = SamplePath(host, "GT/LINES/PID_FILE.BBS");
    std::string pids = ReadHostFile(pidPath);
    // Starts at the number of records already there, so nodes 5 to 8 are added to the sample's 0
    // to 4. The 8 must cover the largest door count in the list above.
    for (unsigned node = static_cast<unsigned>(pids.size() / gthost::kPidRecordSize); node <= 8; ++node) {
      gthost::Bytes record = gthost::EncodePidRecord(node);
      pids.append(record.begin(), record.end());
    }
    WriteHostFile(pidPath, pids);
    for (int node = 1; node <= doors; ++node) {
      std::vector<ReplyMessage> replies(RepliesPerDoor);
      for (int k = 0; k < RepliesPerDoor; ++k) {
        replies[k].Subject = Subject(node, k);
        replies[k].Text = QwkText(Lines(node, k));
      }
      std::string folder = host.Root + "/IN" + std::to_string(node);
      std::filesystem::create_directories(folder);
      WriteZipArchive(folder + "/NORDATST.REP", {{"NORDATST.MSG", ReplyMessageFile("NORDATST", replies)}});
      gthost::PrepareNodeFolder(host.Root, static_cast<unsigned>(node));
    }
    std::vector<std::future<ProgramResult>> runs;
    // launch::async gives each upload its own thread at once; a deferred one would run only at
    // get(), one door after another.
    for (int node = 1; node <= doors; ++node) runs.push_back(std::async(std::launch::async, UploadOnNode, host, node));
    for (int node = 1; node <= doors; ++node) {
      ProgramResult result = runs[node - 1].get();
      std::string screen = ReadHostFile(host.Root + "/screen" + std::to_string(node) + ".txt");
      EXPECT_EQ(screen.find("fatal"), std::string::npos) << screen;
      EXPECT_EQ(result.ExitCode, 0) << result.Output;
      EXPECT_EQ(result.Output.find("fatal"), std::string::npos) << result.Output;
    }

    std::string headers = ReadHostFile(SamplePath(host, "GT/MSG/MAIN/MESSAGE.CTL"));
    unsigned total = MainMessages + static_cast<unsigned>(doors * RepliesPerDoor);
    // One record more than the messages, for the control record in front: 81 with 2 doors, 231
    // with 8. It is an ASSERT because the loop below slices headers by total.
    ASSERT_EQ(headers.size(), (total + 1) * gthost::kMessageRecordSize);
    std::set<std::string> subjects;
    for (unsigned k = 1; k <= total; ++k) {
      gthost::Bytes record(headers.begin() + k * gthost::kMessageRecordSize,
                           headers.begin() + (k + 1) * gthost::kMessageRecordSize);
      gthost::MessageHeader header = gthost::DecodeMessage(record);
      // A message's number must equal its position, which rules out gaps and repeats together.
      EXPECT_EQ(header.number, k);
      if (k > MainMessages) {
        EXPECT_TRUE(subjects.insert(header.subject).second) << header.subject;
      }
    }
    EXPECT_EQ(subjects.size(), static_cast<size_t>(doors * RepliesPerDoor));
    std::string report = BoardReport(host, "0", MainMessages + 1);
    for (int node = 1; node <= doors; ++node) {
      for (int k = 0; k < RepliesPerDoor; ++k) {
        // The marker and the reply's four lines must follow each other unbroken, so a lost, torn
        // or foreign line makes the search fail.
        std::string text = "| ;rep:2\n";
        for (const std::string& line : Lines(node, k)) text += "  | " + line + "\n";
        std::string message = MessageWithSubject(report, Subject(node, k));
        EXPECT_NE(message.find(text), std::string::npos) << message;
      }
    }
  }
}

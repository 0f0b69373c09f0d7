// Whole calls as the BBS makes them: `gthost call` runs the door on a node
// with its line on a pty (or on a telnet connection that Debian's telnet
// program makes), and a scripted caller on the other side logs in,
// joins a conference in Select, downloads with lrzsz's rz, unpacks the
// packet, uploads a reply packet with sz and leaves with Goodbye. Then the
// host's files tell what the call did: the boards, the pointers, the logs,
// the node record and the caller's records. A caller who drops the line in
// the middle of the download or the upload leaves the pointers where they
// were, nothing half-posted and the node record as it was. Eight callers on
// eight nodes at once each get the whole packet and post their replies into
// the same board, none lost or doubled. A telnet caller also uploads what a
// real offline reader wrote for the packet it downloaded.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "tests/caller_line.h"
#include "tests/program_runner.h"
#include "tests/reply_packet.h"
#include "tools/gthost/host_records.h"

namespace fs = std::filesystem;

namespace {

const std::string FilterPrompt = "] for all or two letter network ID: \x1b[0m";
const std::string SelectPrompt = "\x1b[33m)elp \x1b[36mQ\x1b[33m)uit: \x1b[0m";
const std::string HangupPrompt = "] to Cancel.";
const std::string Farewell = "  Thanks for calling ...";

std::string Inspect(const SampleHost& host, const std::vector<std::string>& args) {
  ProgramRun run;
  run.Env = host.Env;
  run.Args = args;
  return RunProgram(BuiltProgram("gthost"), run).Output;
}

// A caller's last read in a conference from gthost's caller report; -1
// when the caller is no member there.
long LastRead(const std::string& report, unsigned conference) {
  size_t at = report.find("conference " + std::to_string(conference) + " ");
  if (at == std::string::npos) return -1;
  std::string line = report.substr(at, report.find('\n', at) - at);
  size_t read = line.find(": member ") == std::string::npos ? std::string::npos : line.find("last read ");
  return read == std::string::npos ? -1 : std::stol(line.substr(read + 10));
}

// A caller's record in NORDA.CTL (record 0 is the header).
gthost::DoorSettings SettingsRecord(const SampleHost& host, size_t record) {
  std::string file = ReadHostFile(SamplePath(host, "GT/LINES/NORDA.CTL"));
  size_t at = record * gthost::kSettingsRecordSize;
  if (file.size() < at + gthost::kSettingsRecordSize) return {};
  return gthost::DecodeSettings(gthost::Bytes(file.begin() + long(at), file.begin() + long(at + gthost::kSettingsRecordSize)));
}

// Every member file of every board: the caller's pointers.
std::string Pointers(const SampleHost& host) {
  std::vector<std::string> boards;
  for (const auto& entry : fs::recursive_directory_iterator(host.Root + "/GT/MSG"))
    if (entry.path().filename() == "USER_MSG.CTL") boards.push_back(entry.path().string());
  std::sort(boards.begin(), boards.end());
  std::string state;
  for (const std::string& board : boards) state += board + ":" + ReadHostFile(board) + "|";
  return state;
}

// The conference number of each message in a packet's MESSAGES.DAT, read
// from its 128-byte blocks: the header block gives the block count at 116
// (six digits) and the conference at 123 (a little-endian word).
std::map<unsigned, int> MessagesByConference(const std::string& messages) {
  std::map<unsigned, int> count;
  for (size_t at = 128; at + 128 <= messages.size();) {
    int blocks = std::atoi(messages.substr(at + 116, 6).c_str());
    if (blocks < 2) break;
    unsigned conference = uint8_t(messages[at + 123]) | uint8_t(messages[at + 124]) << 8;
    ++count[conference];
    at += size_t(blocks) * 128;
  }
  return count;
}

// Unpacks the packet in the folder; its MESSAGES.DAT.
std::string UnpackedMessages(const std::string& folder) {
  ProgramRun unzip;
  unzip.Args = {"-o", "-q", folder + "/NORDATST.QWK", "-d", folder + "/packet"};
  unzip.Env = {{"PATH", "/usr/bin:/bin"}};
  ProgramResult result = RunProgram("/usr/bin/unzip", unzip);
  EXPECT_EQ(result.ExitCode, 0) << result.Output;
  return ReadHostFile(folder + "/packet/MESSAGES.DAT");
}

enum class Connection { Pty, Telnet };

std::string ConnectionName(const ::testing::TestParamInfo<Connection>& info) {
  return info.param == Connection::Pty ? "Pty" : "Telnet";
}
void PrintTo(Connection connection, std::ostream* out) { *out << (connection == Connection::Pty ? "pty" : "telnet"); }

Line StartCall(SampleHost& host, unsigned node, const std::string& name, Connection connection) {
  std::vector<std::string> caller = {"--name", name, "--speed", "38400,14400"};
  return connection == Connection::Pty ? StartCallOnHost(host, node, caller)
                                       : StartTelnetCallOnHost(host, node, caller);
}

// Writes the folder's NORDATST.REP with the replies, as the caller's reader does.
void WriteReplyPacket(const std::string& folder, const std::vector<ReplyMessage>& replies) {
  WriteZipArchive(folder + "/NORDATST.REP", {{"NORDATST.MSG", ReplyMessageFile("NORDATST", replies)}});
}

// A reply whose text does not pack small: lines of letters that repeat nowhere.
ReplyMessage LongReply(size_t lines) {
  ReplyMessage reply;
  reply.Subject = "Long reply";
  std::vector<std::string> text;
  uint32_t seed = 12345;
  for (size_t k = 0; k < lines; ++k) {
    std::string line;
    for (int c = 0; c < 72; ++c) {
      seed = seed * 1103515245u + 12345u;
      line += char('a' + (seed >> 16) % 26);
    }
    text.push_back(line);
  }
  reply.Text = QwkText(text);
  return reply;
}

// One caller's call on a node, step by step, each step waiting for what the
// door shows at its end.
struct Call {
  SampleHost& Host;
  unsigned Node;
  Line Door;
  size_t Mark = 0;

  Call(SampleHost& host, unsigned node, const std::string& name, Connection connection = Connection::Pty)
      : Host(host), Node(node), Door(StartCall(host, node, name, connection)) {}

  bool Send(const std::string& keys, const std::string& until) {
    Mark = Door.Received.size();
    Type(Door, keys);
    return ReadUntil(Door, until, Mark);
  }
  std::string Since() const { return Door.Received.substr(Mark); }
  bool LoggedIn() { return ReadUntil(Door, MenuPrompt); }
  bool Join(unsigned conference) {
    return Send("s\r", FilterPrompt) && Send("\r", SelectPrompt) &&
           Send("j " + std::to_string(conference) + "\r", SelectPrompt) && Send("q\r", MenuPrompt);
  }
  // D)ownload up to the transfer, which the caller's side then runs.
  bool StartDownload() { return Send("d\r", ReadyText); }
  // The whole download into the folder, back at the main menu.
  bool Download(const std::string& folder) {
    return StartDownload() && RunOnLine(Door, {"/usr/bin/rz", "-y", "-q"}, folder) == 0 &&
           ReadUntil(Door, HangupPrompt, Mark) && Send("\x1b", MenuPrompt);
  }
  // U)pload of the folder's reply packet with sz, back at the main menu.
  bool Upload(const std::string& folder, const std::string& name = "NORDATST.REP") {
    return Send("u\r", ReadyText) && RunOnLine(Door, {"/usr/bin/sz", "-q", name}, folder) == 0 &&
           ReadUntil(Door, MenuPrompt, Mark);
  }
  bool Goodbye() { return Send("g\r", Farewell) && ReadUntilHungUp(Door); }
  std::string HostErrors() const { return ReadHostFile(GthostErrors(Host, Node)); }
  std::string Log() const { return ReadHostFile(SamplePath(Host, "GT/LOGS/NORDA" + std::to_string(Node) + ".LOG")); }
};

void ExpectHas(const std::string& bytes, const std::string& part) {
  EXPECT_NE(bytes.find(part), std::string::npos) << "missing: " << part << "\nin: " << bytes;
}

}  // namespace

class WholeCallOn : public ::testing::TestWithParam<Connection> {};

INSTANTIATE_TEST_SUITE_P(Connections, WholeCallOn, ::testing::Values(Connection::Pty, Connection::Telnet),
                         ConnectionName);

TEST_P(WholeCallOn, JoinDownloadReplyAndGoodbye) {
  SampleHost host = MakeSampleHost();
  WriteHostFile(SamplePath(host, "GT/LINES") + "/NORDA.CTL", SettingsFileFor('Z'));
  std::string pidBefore = ReadHostFile(SamplePath(host, "GT/LINES/PID_FILE.BBS"));
  std::string gtLogBefore = ReadHostFile(SamplePath(host, "GT/LOGS/GT.LOG"));
  EXPECT_EQ(LastRead(CallerReport(host, "JOHN DOE"), 509), -1);

  Call call(host, 1, "JOHN DOE", GetParam());
  ASSERT_TRUE(call.LoggedIn()) << call.Door.Received << call.HostErrors();
  ASSERT_TRUE(call.Join(509)) << call.Since();
  std::string folder = MakeTempFolder("caller");
  ASSERT_TRUE(call.Download(folder)) << call.Since();
  // The packet holds the joined conference's message beside the others.
  std::map<unsigned, int> packet = MessagesByConference(UnpackedMessages(folder));
  EXPECT_EQ(packet[509], 1);
  EXPECT_GT(packet[0], 0);
  EXPECT_TRUE(HostFileExists(folder + "/TOOLS.ZIP"));  // the tagged file came along

  // A reply to MAIN's message 2 (MARY MINOR to the caller), one in LASTCONF.
  ReplyMessage answer;
  answer.To = "MARY MINOR";
  answer.Subject = "Re: Hello John";
  answer.Reference = "2";
  answer.Text = QwkText({"Thanks, Mary.", "Read offline."});
  ReplyMessage last;
  last.Conference = "509";
  last.Subject = "Last words";
  last.Text = QwkText({"In the last conference."});
  WriteReplyPacket(folder, {answer, last});
  ASSERT_TRUE(call.Upload(folder)) << call.Since();
  ASSERT_TRUE(call.Goodbye()) << call.Since();
  EXPECT_EQ(FinishDoor(call.Door), 0);
  // A pty's host sees the hang-up; a telnet call ends with the door's code.
  ExpectHas(call.HostErrors(), GetParam() == Connection::Pty ? "gthost: the door hung up\n"
                                                             : "gthost: the door ended with exit code 0\n");

  std::string main = BoardReport(host, "0");
  ExpectHas(main, "high message: 31\n");
  std::string posted = MessageWithSubject(main, "Re: Hello John");
  ExpectHas(posted, "message 31\n");
  ExpectHas(posted, "  from: JOHN DOE\n  to: Mary Minor\n");
  ExpectHas(posted, "  reply to: 2\n");
  ExpectHas(posted, "  | ;rep:2\n  | Thanks, Mary.\n  | Read offline.\n");
  ExpectHas(MessageWithSubject(main, "Hello John"), "  reply links: 31 0 0\n");
  ExpectHas(MessageWithSubject(host, "509", "Last words"), "  | In the last conference.\n");

  std::string john = CallerReport(host, "JOHN DOE");
  EXPECT_EQ(LastRead(john, 509), 1) << john;
  EXPECT_EQ(LastRead(john, 0), 30) << john;
  gthost::DoorSettings settings = SettingsRecord(host, 1);
  EXPECT_EQ(settings.name, "JOHN DOE");
  EXPECT_EQ(settings.messagesUploaded, 2u);
  EXPECT_GT(settings.kbDownloaded, 0u);
  EXPECT_EQ(settings.online, 0u);
  std::string log = call.Log();
  ExpectHas(log, "transmit ");
  ExpectHas(log, " bytes of [NORDATST.QWK] at ");
  ExpectHas(log, " bytes of [NORDATST.REP] at ");
  ExpectHas(log, "G)oodbye");
  std::string gtLog = ReadHostFile(SamplePath(host, "GT/LOGS/GT.LOG"));
  ASSERT_EQ(gtLog.rfind(gtLogBefore, 0), 0u);
  ExpectHas(gtLog.substr(gtLogBefore.size()), "   ZMODEM TX: 1 FILES");
  EXPECT_EQ(ReadHostFile(SamplePath(host, "GT/LINES/PID_FILE.BBS")), pidBefore);
  EXPECT_FALSE(fs::exists(SamplePath(host, "NORDA1.WRK")));
}

TEST(WholeCall, CallerWhoDropsTheLineDuringTheDownloadMovesNoPointer) {
  SampleHost host = MakeSampleHost();
  WriteHostFile(SamplePath(host, "GT/LINES") + "/NORDA.CTL", SettingsFileFor('Z'));
  std::string pidBefore = ReadHostFile(SamplePath(host, "GT/LINES/PID_FILE.BBS"));
  std::string tagsBefore = ReadHostFile(SamplePath(host, "GT/GT_TAG.LST"));

  Call call(host, 1, "JOHN DOE");
  ASSERT_TRUE(call.LoggedIn()) << call.Door.Received;
  std::string pointersBefore = Pointers(host);
  ASSERT_TRUE(call.StartDownload()) << call.Since();
  std::string folder = MakeTempFolder("caller");
  ASSERT_TRUE(RunOnLineAndDrop(call.Door, {"/usr/bin/rz", "-y", "-q"}, folder, 4096, true));
  EXPECT_EQ(FinishDoor(call.Door), 0);

  EXPECT_EQ(Pointers(host), pointersBefore);
  EXPECT_EQ(ReadHostFile(SamplePath(host, "GT/GT_TAG.LST")), tagsBefore);
  EXPECT_EQ(ReadHostFile(SamplePath(host, "GT/LINES/PID_FILE.BBS")), pidBefore);
  std::string log = call.Log();
  EXPECT_EQ(log.find("transmit "), std::string::npos) << log;
  ExpectHas(log, "no carrier present");
  EXPECT_FALSE(fs::exists(SamplePath(host, "NORDA1.WRK")));
}

TEST(WholeCall, CallerWhoDropsTheLineDuringTheUploadPostsNothing) {
  SampleHost host = MakeSampleHost();
  WriteHostFile(SamplePath(host, "GT/LINES") + "/NORDA.CTL", SettingsFileFor('Z'));
  std::string pidBefore = ReadHostFile(SamplePath(host, "GT/LINES/PID_FILE.BBS"));
  std::string folder = MakeTempFolder("caller");
  ReplyMessage first;
  first.Subject = "Short reply";
  first.Text = QwkText({"Before the long one."});
  WriteReplyPacket(folder, {first, LongReply(600)});
  ASSERT_GT(ReadHostFile(folder + "/NORDATST.REP").size(), 20000u);

  Call call(host, 1, "JOHN DOE");
  ASSERT_TRUE(call.LoggedIn()) << call.Door.Received;
  std::string boardsBefore = AllBoardFiles(host);
  std::string pointersBefore = Pointers(host);
  ASSERT_TRUE(call.Send("u\r", ReadyText)) << call.Since();
  ASSERT_TRUE(RunOnLineAndDrop(call.Door, {"/usr/bin/sz", "-q", "NORDATST.REP"}, folder, 8192, false));
  EXPECT_EQ(FinishDoor(call.Door), 0);

  EXPECT_EQ(AllBoardFiles(host), boardsBefore);
  EXPECT_EQ(Pointers(host), pointersBefore);
  EXPECT_EQ(ReadHostFile(SamplePath(host, "GT/LINES/PID_FILE.BBS")), pidBefore);
  EXPECT_EQ(SettingsRecord(host, 1).messagesUploaded, 0u);
  std::string log = call.Log();
  EXPECT_EQ(log.find("bytes of [NORDATST.REP]"), std::string::npos) << log;
  ExpectHas(log, "no carrier present");
  EXPECT_FALSE(fs::exists(SamplePath(host, "NORDA1.WRK")));
}

std::string ReplySubject(unsigned node, unsigned k) {
  return "Node " + std::to_string(node) + " reply " + std::to_string(k);
}

TEST(WholeCall, EightNodesAtOnceDownloadAndPostIntoOneBoard) {
  constexpr unsigned Nodes = 8;
  constexpr unsigned RepliesPerCaller = 3;
  SampleHost host = MakeSampleHost();
  std::vector<std::string> names;
  for (unsigned node = 1; node <= Nodes; ++node) {
    std::string name = "CALLER " + std::string(1, char('A' + node - 1));
    names.push_back(name);
    Inspect(host, {"user", host.Root, "add", name, "C"});
    Inspect(host, {"member", host.Root, name, "MAIN", "--lastread", "0"});
    Inspect(host, {"member", host.Root, name, "BIG", "--lastread", "2990"});
  }
  WriteHostFile(SamplePath(host, "GT/LINES") + "/NORDA.CTL", SettingsFileFor('Z', names));
  // The host keeps a node record for each of its nodes.
  std::string pidFile = ReadHostFile(SamplePath(host, "GT/LINES/PID_FILE.BBS"));
  for (unsigned node = unsigned(pidFile.size() / gthost::kPidRecordSize); node <= Nodes; ++node) {
    gthost::Bytes record = gthost::EncodePidRecord(node);
    pidFile.append(record.begin(), record.end());
  }
  WriteHostFile(SamplePath(host, "GT/LINES/PID_FILE.BBS"), pidFile);
  std::string pidBefore = ReadHostFile(SamplePath(host, "GT/LINES/PID_FILE.BBS"));

  std::vector<std::map<unsigned, int>> packets(Nodes);
  std::vector<std::thread> calls;
  for (unsigned node = 1; node <= Nodes; ++node) {
    calls.emplace_back([&, node] {
      SCOPED_TRACE("node " + std::to_string(node));
      Call call(host, node, names[node - 1]);
      ASSERT_TRUE(call.LoggedIn()) << call.Door.Received;
      std::string folder = MakeTempFolder("caller");
      ASSERT_TRUE(call.Download(folder)) << call.Since();
      std::vector<ReplyMessage> replies(RepliesPerCaller);
      for (unsigned k = 0; k < RepliesPerCaller; ++k) {
        replies[k].From = names[node - 1];
        replies[k].Subject = ReplySubject(node, k);
        replies[k].Text = QwkText({"From node " + std::to_string(node) + "."});
      }
      WriteReplyPacket(folder, replies);
      ASSERT_TRUE(call.Upload(folder)) << call.Since();
      ASSERT_TRUE(call.Goodbye()) << call.Since();
      EXPECT_EQ(FinishDoor(call.Door), 0);
      packets[node - 1] = MessagesByConference(UnpackedMessages(folder));
      std::string log = call.Log();
      ExpectHas(log, " bytes of [NORDATST.QWK] at ");
      ExpectHas(log, names[node - 1]);
      EXPECT_FALSE(fs::exists(SamplePath(host, "NORDA" + std::to_string(node) + ".WRK")));
    });
  }
  for (std::thread& call : calls) call.join();

  for (unsigned node = 1; node <= Nodes; ++node) {
    SCOPED_TRACE("node " + std::to_string(node));
    EXPECT_GT(packets[node - 1][0], 0);
    EXPECT_GT(packets[node - 1][3], 0);
    EXPECT_EQ(packets[node - 1], packets[0]);
    std::string caller = CallerReport(host, names[node - 1]);
    EXPECT_EQ(LastRead(caller, 0), 30) << caller;
    EXPECT_EQ(LastRead(caller, 3), 3000) << caller;
    EXPECT_EQ(SettingsRecord(host, node).messagesUploaded, RepliesPerCaller);
  }
  EXPECT_EQ(ReadHostFile(SamplePath(host, "GT/LINES/PID_FILE.BBS")), pidBefore);
  std::string main = BoardReport(host, "0");
  ExpectHas(main, "high message: " + std::to_string(30 + Nodes * RepliesPerCaller) + "\n");
  for (unsigned node = 1; node <= Nodes; ++node) {
    for (unsigned k = 0; k < RepliesPerCaller; ++k) {
      std::string posted = MessageWithSubject(main, ReplySubject(node, k));
      ExpectHas(posted, "  | From node " + std::to_string(node) + ".\n");
      EXPECT_EQ(posted.find("TWICE"), std::string::npos) << posted;
    }
  }
}

// The caller's own offline reader over telnet: the packet downloaded through
// Debian's telnet program opens in MultiMail, and the reply packet it writes
// (a reply, a private letter and a DROP) goes back up the same way.
TEST(WholeCall, TelnetCallerUploadsWhatARealReaderWrote) {
  SampleHost host = MakeSampleHost();
  WriteHostFile(SamplePath(host, "GT/LINES") + "/NORDA.CTL", SettingsFileFor('Z'));
  ASSERT_EQ(LastRead(CallerReport(host, "JOHN DOE"), 300), 0);
  Call call(host, 1, "JOHN DOE", Connection::Telnet);
  ASSERT_TRUE(call.LoggedIn()) << call.Door.Received << call.HostErrors();
  std::string folder = MakeTempFolder("caller");
  ASSERT_TRUE(call.Download(folder)) << call.Since();

  // FIDOCHAT's first message is 5 from BOB REMOTE; the DROP is of the last
  // conference the packet lists, 300.
  OfflineReaderReplies written;
  written.ReplyConf = "10";
  written.ReplyText = "Written offline.\nIn a real reader.";
  written.LetterTo = "BOB REMOTE";
  written.LetterSubject = "A letter to Bob";
  std::string readerLog;
  std::string rep = WriteReplyWithOfflineReader(folder + "/NORDATST.QWK", folder + "/REPLY", written, &readerLog);
  ASSERT_FALSE(rep.empty()) << readerLog;
  ASSERT_TRUE(call.Upload(folder + "/REPLY", fs::path(rep).filename().string())) << call.Since();
  ASSERT_TRUE(call.Goodbye()) << call.Since();
  EXPECT_EQ(FinishDoor(call.Door), 0);

  std::string chat = BoardReport(host, "10");
  std::string reply = MessageWithSubject(chat, "Re: FidoNet chat 5");
  ExpectHas(reply, "  reply to: 5\n");
  ExpectHas(reply, "  | Written offline.\n  | In a real reader.\n");
  EXPECT_EQ(reply.find("TWICE"), std::string::npos) << reply;
  ExpectHas(MessageWithSubject(chat, "A letter to Bob"), "  to: Bob Remote\n");
  std::string john = CallerReport(host, "JOHN DOE");
  EXPECT_EQ(LastRead(john, 300), -1) << john;
  ExpectHas(call.Log(), " bytes of [NORDATST.REP] at ");
}

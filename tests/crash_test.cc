// Whole sessions killed with SIGKILL at a write (NORDA_KILL_AT_WRITE=n, the
// door kills itself just before its n-th write), as a power cut or a BBS
// that kills a hung node would, then run again without a kill. Read back
// with the host stand-in, the host's files must then be whole: every
// header with its own text and the board's numbers dense, each reply
// posted exactly once (the duplicate check refuses the ones the killed run
// posted), the caller counted once in every board, and NORDA.CTL, USER.CTL
// and the USER_MSG files whole. A first call killed anywhere must still
// leave every board open to a later Join, and a download killed while it
// commits never moves pointers without counting the packet.
//
// Each session tries every write or every few (its Stride);
// NORDA_FAULT_STRIDE=k tries every k-th (1 tries them all, as
// scripts/faults.sh does). Each session is split into shards that ctest
// runs in parallel.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <optional>
#include <regex>
#include <set>
#include <sstream>

#include "tests/program_runner.h"
#include "tests/reply_packet.h"
#include "tools/gthost/host_config.h"
#include "tools/gthost/host_files.h"
#include "tools/gthost/host_records.h"
#include "tools/gthost/reports.h"

namespace fs = std::filesystem;

namespace {

const std::vector<std::string> LocalJohn = {"-", "C:", "XXL-JOHN", "DOE", "X"};
const std::string NewUserKeys = std::string(30, 'x') + "\r" + "G\r";
constexpr unsigned JohnHash = 31371;
constexpr uint32_t JohnNumber = 2;

// A reply of the upload sessions and the line that makes its text its own.
struct PostedReply {
  ReplyMessage Message;
  std::string Line;
};

// Replies into MAIN (one a reply to message 2, one private), SYSOP and
// CONF300, a netmail that goes to LOCALMAIL, a DROP of ARCHIVE and an ADD
// of FIDONET between them.
std::vector<PostedReply> UploadReplies() {
  std::vector<PostedReply> replies;
  auto add = [&](const std::string& conference, const std::string& to, const std::string& subject,
                 const std::vector<std::string>& lead) {
    PostedReply reply;
    reply.Message.Conference = conference;
    reply.Message.To = to;
    reply.Message.Subject = subject;
    reply.Line = subject + " is this message's own text";
    std::vector<std::string> lines = lead;
    lines.push_back(reply.Line);
    lines.push_back("and a second line of it.");
    reply.Message.Text = QwkText(lines);
    replies.push_back(reply);
  };
  add("0", "ALL", "Crash main", {});
  add("0", "MARY MINOR", "Crash reply", {});
  replies.back().Message.Reference = "2";
  add("1", "SAM SYSOP", "Crash sysop", {});
  add("0", "SYSOP", "Crash netmail", {"100/001"});
  add("300", "ALL", "Crash conf300", {});
  add("0", "MARY MINOR", "Crash private", {});
  replies.back().Message.Status = '*';
  return replies;
}

ReplyMessage ControlMessage(const std::string& conference, const std::string& command) {
  ReplyMessage control;
  control.To = "NORDA";
  control.Conference = conference;
  control.Subject = command;
  control.Blocks = "1";
  return control;
}

std::string UploadMessageFile() {
  std::vector<ReplyMessage> messages;
  for (const PostedReply& reply : UploadReplies()) {
    messages.push_back(reply.Message);
    if (messages.size() == 2) messages.push_back(ControlMessage("9", "DROP"));
    if (messages.size() == 5) messages.push_back(ControlMessage("11", "ADD"));
  }
  return ReplyMessageFile("NORDATST", messages);
}

// A call that joins every conference the caller may see (VALIDATE shows its
// WELCOME and waits for Enter), after the conferences of NORDA.CNF.
std::string JoinAllKeys(const SampleHost& host) {
  std::string keys = "S\r\r";
  for (const gthost::ConferenceLine& conference : gthost::ReadConferences(host.Root)) {
    keys += "J " + std::to_string(conference.number) + "\r";
    if (conference.flags.find('G') != std::string::npos) keys += "\r";
  }
  return keys + "Q\rG\r";
}

const std::string SelectKeys = "S\r\rJ 8\r\rJ 2\rJ 20\rU 3\rF 9 1\rL 5 3\rQ\rG\r";
const std::string ConfigKeys = "C\rT\rX\rC\rA\rM\r25\rP\r300\rS\r200K\rO\r30\rA\rZ\rN\rB\rR\rW\rY\rQ\rG\r";

struct CrashSession {
  const char* Name;
  bool FreshHost;  // the door's first call on the host; else after it
  std::vector<std::string> Args;
  std::string Keys;
  int Stride = 3;
  bool Uploads = false;      // posts UploadReplies
  bool Downloads = false;    // commits pointers and totals
  bool PerMessage = false;   // option 5: texts in .MSG files
  bool JoinAfter = false;    // the clean run joins every board instead of repeating the session
  // A first call killed while it makes a board's user files can still leave
  // the index without its user file: the session waits until the door makes
  // those files whole.
  bool Waits = false;
};

const CrashSession Sessions[] = {
    {"FirstCall", true, LocalJohn, NewUserKeys, 1, false, false, false, true, true},
    {"Upload", false, {"-", "C:", "XXU-JOHN", "DOE", "C:\\IN"}, "", 1, true},
    {"UploadPerMessage", false, {"5", "C:", "XXU-JOHN", "DOE", "C:\\IN"}, "", 3, true, false, true},
    {"Download", false, {"-", "C:", "XXD-JOHN", "DOE", "C:\\OUT"}, "", 5, false, true},
    {"SelectJoinLeave", false, LocalJohn, SelectKeys, 3},
    {"ConfigSave", false, LocalJohn, ConfigKeys, 3},
};
constexpr int Shards = 4;

int Stride(const CrashSession& session) {
  const char* stride = getenv("NORDA_FAULT_STRIDE");
  return stride && atoi(stride) > 0 ? atoi(stride) : session.Stride;
}

// A fresh sample host, with the reply packet in C:\IN and a folder C:\OUT.
SampleHost FreshHost() {
  SampleHost host = MakeSampleHost({"--big", "5"});
  fs::create_directories(host.Root + "/OUT");
  PlaceReplyPacket(host, UploadMessageFile());
  return host;
}

const SampleHost& HostBefore(const CrashSession& session) {
  static SampleHost fresh = FreshHost();
  static SampleHost called = [] {
    SampleHost host = CopyOfHost(fresh, "called");
    DoorRun first = RunDoor(host, LocalJohn, NewUserKeys);
    if (first.Result.ExitCode != 0) ADD_FAILURE() << "the first call failed:\n" << first.Screen;
    return host;
  }();
  return session.FreshHost ? fresh : called;
}

gthost::Bytes HostBytes(const SampleHost& host, const std::string& dosPath) {
  return gthost::ReadBytes(gthost::HostPath(host.Root, dosPath)).value_or(gthost::Bytes{});
}

// Record k of a file of records of the size given.
gthost::Bytes RecordOf(const gthost::Bytes& file, size_t size, size_t k) {
  auto at = file.begin() + static_cast<long>(k * size);
  return gthost::Bytes(at, at + static_cast<long>(size));
}

// The whole records of NORDA.CTL, its header first.
std::vector<gthost::DoorSettings> SettingsRecords(const SampleHost& host) {
  gthost::Bytes file = HostBytes(host, "C:\\GT\\LINES\\NORDA.CTL");
  std::vector<gthost::DoorSettings> records;
  for (size_t k = 0; k < file.size() / gthost::kSettingsRecordSize; ++k)
    records.push_back(gthost::DecodeSettings(RecordOf(file, gthost::kSettingsRecordSize, k)));
  return records;
}

// One message of a board report: its number, subject and text part.
struct ReportedMessage {
  unsigned Number = 0;
  std::string Subject;
  std::string Links;  // "2 5 17"
  std::string Text;   // from "  text:" to the end of the block
};

std::map<unsigned, ReportedMessage> ReportedMessages(const std::string& report) {
  std::map<unsigned, ReportedMessage> messages;
  for (size_t at = report.find("\nmessage "); at != std::string::npos;) {
    size_t end = report.find("\nmessage ", at + 1);
    std::string block = report.substr(at + 1, end == std::string::npos ? std::string::npos : end - at - 1);
    if (block.ends_with('\n')) block.pop_back();  // the report's last line
    ReportedMessage message;
    message.Number = static_cast<unsigned>(std::stoul(block.substr(8)));
    size_t subject = block.find("\n  subject: ");
    if (subject != std::string::npos) message.Subject = block.substr(subject + 12, block.find('\n', subject + 1) - subject - 12);
    size_t links = block.find("\n  reply links: ");
    if (links != std::string::npos) message.Links = block.substr(links + 16, block.find('\n', links + 1) - links - 16);
    size_t text = block.find("\n  text:");
    message.Text = text == std::string::npos ? "" : block.substr(text + 1);
    messages[message.Number] = message;
    at = end;
  }
  return messages;
}

std::string BoardText(const SampleHost& host, const gthost::ConferenceLine& conference, bool perMessage) {
  gthost::BoardView view;
  view.text = perMessage ? gthost::TextView::PerMessage : gthost::TextView::Auto;
  std::ostringstream out;
  gthost::PrintBoard(host.Root, conference.folder, view, out);
  return out.str();
}

// Whether message m of the board names reply among its reply links.
bool LinksTo(const SampleHost& host, const gthost::ConferenceLine& conference, bool perMessage, unsigned m,
             unsigned reply) {
  std::istringstream links(ReportedMessages(BoardText(host, conference, perMessage))[m].Links);
  for (unsigned link; links >> link;)
    if (link == reply) return true;
  return false;
}

// What is wrong with a board after the clean run, as the host reads it:
// a partial header, a number out of place, an old message whose text
// changed, a new message that is no reply of the session or lacks its own
// text. Counts the replies found.
std::vector<std::string> BoardFaults(const SampleHost& before, const SampleHost& after,
                                     const gthost::ConferenceLine& conference, bool perMessage,
                                     std::map<std::string, int>& replies) {
  std::vector<std::string> faults;
  gthost::Bytes headers = HostBytes(after, conference.folder + "\\MESSAGE.CTL");
  if (headers.size() % gthost::kMessageRecordSize != 0) faults.push_back("a partial header");
  if (headers.size() < gthost::kMessageRecordSize) return faults;
  auto header = [&](size_t k) { return gthost::DecodeMessage(RecordOf(headers, gthost::kMessageRecordSize, k)); };
  unsigned base = header(0).number;
  for (size_t k = 1; k < headers.size() / gthost::kMessageRecordSize; ++k)
    if (header(k).number != ((base + k) & 0xFFFF)) faults.push_back("message out of place at record " + std::to_string(k));
  std::map<unsigned, ReportedMessage> old = ReportedMessages(BoardText(before, conference, perMessage));
  std::map<std::string, std::string> lines;
  for (const PostedReply& reply : UploadReplies()) lines[reply.Message.Subject] = "  | " + reply.Line + "\n";
  for (const auto& [number, message] : ReportedMessages(BoardText(after, conference, perMessage))) {
    auto was = old.find(number);
    if (was != old.end()) {
      if (message.Text != was->second.Text) faults.push_back("message " + std::to_string(number) + " has another text");
      continue;
    }
    auto line = lines.find(message.Subject);
    if (line == lines.end()) faults.push_back("message " + std::to_string(number) + " is no reply: " + message.Subject);
    else if (message.Text.find(line->second) == std::string::npos)
      faults.push_back("message " + std::to_string(number) + " lacks its own text:\n" + message.Text);
    ++replies[message.Subject];
    if (message.Subject == "Crash reply" && !LinksTo(after, conference, perMessage, 2, number))
      faults.push_back("message 2 does not link to its reply " + std::to_string(number));
  }
  return faults;
}

// The lines of the host stand-in's caller report that tell a membership.
std::vector<std::string> MembershipLines(const SampleHost& host) {
  std::ostringstream report;
  gthost::PrintCaller(host.Root, "JOHN DOE", report);
  std::istringstream lines(report.str());
  std::vector<std::string> members;
  for (std::string line; std::getline(lines, line);)
    if (line.rfind("conference ", 0) == 0 && line.find(": member (") != std::string::npos) members.push_back(line);
  return members;
}

// The caller's board records as the host stand-in reads them: each
// membership names a record in use of the caller's, and no board holds two
// records of the caller in use; a board's two user files are whole.
std::vector<std::string> MembershipFaults(const SampleHost& host) {
  std::vector<std::string> faults;
  for (const std::string& line : MembershipLines(host))
    if (line.find(" free 0 ") == std::string::npos || !line.ends_with(" hash " + std::to_string(JohnHash)))
      faults.push_back(line);
  for (const gthost::ConferenceLine& conference : gthost::ReadConferences(host.Root)) {
    std::string index = gthost::HostPath(host.Root, conference.folder + "\\USER_MSG.IDX");
    std::string users = gthost::HostPath(host.Root, conference.folder + "\\USER_MSG.CTL");
    bool hasIndex = fs::exists(index), hasUsers = fs::exists(users);
    if (hasIndex && (fs::file_size(index) % 6 != 0 || fs::file_size(index) < 12))
      faults.push_back(conference.folder + ": USER_MSG.IDX not whole");
    if (hasIndex && !hasUsers) faults.push_back(conference.folder + ": USER_MSG.IDX without USER_MSG.CTL");
    if (!hasUsers) continue;
    gthost::Bytes records = *gthost::ReadBytes(users);
    if (records.size() % gthost::kUserMsgRecordSize != 0 || records.empty())
      faults.push_back(conference.folder + ": USER_MSG.CTL not whole");
    int callers = 0;
    for (size_t k = 1; k < records.size() / gthost::kUserMsgRecordSize; ++k) {
      gthost::BoardMember member = gthost::DecodeMember(RecordOf(records, gthost::kUserMsgRecordSize, k));
      callers += member.free == 0 && member.hash == JohnHash && member.userNumber == JohnNumber;
    }
    if (callers > 1) faults.push_back(conference.folder + ": the caller counted " + std::to_string(callers) + " times");
  }
  return faults;
}

// NORDA.CTL: whole records behind its header, the caller's record once.
// USER.CTL: as long as before, the caller's record in its place.
std::vector<std::string> CallerRecordFaults(const SampleHost& before, const SampleHost& after) {
  std::vector<std::string> faults;
  size_t size = HostBytes(after, "C:\\GT\\LINES\\NORDA.CTL").size();
  if (size % gthost::kSettingsRecordSize != 0 || size < 2 * gthost::kSettingsRecordSize)
    faults.push_back("NORDA.CTL not whole");
  std::vector<gthost::DoorSettings> records = SettingsRecords(after);
  if (!records.empty() && records[0].name != "revision5") faults.push_back("NORDA.CTL header: " + records[0].name);
  long callerRecords = std::count_if(records.begin(), records.end(),
                                     [](const gthost::DoorSettings& record) { return record.name == "JOHN DOE"; });
  if (callerRecords != 1) faults.push_back("JOHN DOE in NORDA.CTL " + std::to_string(callerRecords) + " times");
  gthost::Bytes users = HostBytes(after, "C:\\GT\\LINES\\USER.CTL");
  if (users.size() != HostBytes(before, "C:\\GT\\LINES\\USER.CTL").size()) faults.push_back("USER.CTL changed size");
  constexpr size_t UserRecordSize = 176;
  if (users.size() < (JohnNumber + 1) * UserRecordSize ||
      gthost::DecodeUser(RecordOf(users, UserRecordSize, JohnNumber)).name != "JOHN DOE")
    faults.push_back("USER.CTL lost the caller's record");
  return faults;
}

// The caller's NORDA.CTL record, if the file holds one.
std::optional<gthost::DoorSettings> CallerSettings(const SampleHost& host) {
  std::vector<gthost::DoorSettings> records = SettingsRecords(host);
  for (size_t k = 1; k < records.size(); ++k)
    if (records[k].name == "JOHN DOE") return records[k];
  return std::nullopt;
}

bool HasSettingsRecord(const SampleHost& host) { return CallerSettings(host).has_value(); }

unsigned CallerKbDownloaded(const SampleHost& host) {
  std::optional<gthost::DoorSettings> record = CallerSettings(host);
  return record ? record->kbDownloaded : 0;
}

bool PointersMoved(const SampleHost& before, const SampleHost& after) {
  for (const gthost::ConferenceLine& conference : gthost::ReadConferences(before.Root))
    if (HostBytes(before, conference.folder + "\\USER_MSG.CTL") != HostBytes(after, conference.folder + "\\USER_MSG.CTL"))
      return true;
  return false;
}

// The conferences the caller is a member of, by the host stand-in.
std::set<unsigned> MemberConferences(const SampleHost& host) {
  std::set<unsigned> members;
  for (const std::string& line : MembershipLines(host)) members.insert(static_cast<unsigned>(std::stoul(line.substr(11))));
  return members;
}

// The host after a session, read back by the host stand-in.
void ExpectWholeHost(const CrashSession& s, const SampleHost& before, const SampleHost& host) {
  std::map<std::string, int> replies;
  for (const gthost::ConferenceLine& conference : gthost::ReadConferences(host.Root))
    for (const std::string& fault : BoardFaults(before, host, conference, s.PerMessage, replies))
      ADD_FAILURE() << conference.folder << ": " << fault;
  if (s.Uploads) {
    for (const PostedReply& reply : UploadReplies())
      EXPECT_EQ(replies[reply.Message.Subject], 1) << reply.Message.Subject;
  }
  EXPECT_EQ(MembershipFaults(host), std::vector<std::string>{});
  EXPECT_EQ(CallerRecordFaults(before, host), std::vector<std::string>{});
}

struct SessionRun {
  DoorRun Run;
  bool Killed = false;
  uint32_t Writes = 0;  // when not killed: the writes the run made
};

SessionRun RunSession(const SampleHost& host, const std::vector<std::string>& args, const std::string& keys,
                      uint32_t killAt) {
  SessionRun session;
  session.Run = RunDoor(host, args, keys, {{"NORDA_KILL_AT_WRITE", std::to_string(killAt)}});
  std::smatch count;
  if (std::regex_search(session.Run.Result.Output, count, std::regex("not reached in (\\d+) writes")))
    session.Writes = static_cast<uint32_t>(std::stoul(count[1]));
  session.Killed = session.Run.Result.ExitCode == -1 && !session.Run.Result.TimedOut && session.Writes == 0;
  return session;
}

// The clean run's writes and, for a first call, the boards a later call
// joins.
struct CleanRun {
  uint32_t Writes = 0;
  std::set<unsigned> Joined;
};

const CleanRun& CleanRunOf(int index) {
  static std::map<int, CleanRun> runs;
  auto known = runs.find(index);
  if (known != runs.end()) return known->second;
  const CrashSession& s = Sessions[index];
  SampleHost host = CopyOfHost(HostBefore(s), "crash");
  SessionRun run = RunSession(host, s.Args, s.Keys, 0);
  EXPECT_EQ(run.Run.Result.ExitCode, 0) << run.Run.Screen;
  EXPECT_EQ(run.Run.Screen.find("fatal error"), std::string::npos) << run.Run.Screen;
  EXPECT_GT(run.Writes, 0u) << run.Run.Result.Output;
  ExpectWholeHost(s, HostBefore(s), host);
  CleanRun clean;
  clean.Writes = run.Writes;
  if (s.JoinAfter) {
    RunSession(host, LocalJohn, JoinAllKeys(host), 0);
    clean.Joined = MemberConferences(host);
  }
  fs::remove_all(host.Root);
  return runs[index] = clean;
}

void KillAndRunAgain(int index, uint32_t n) {
  const CrashSession& s = Sessions[index];
  const SampleHost& before = HostBefore(s);
  SampleHost host = CopyOfHost(before, "crash");
  SessionRun killed = RunSession(host, s.Args, s.Keys, n);
  SCOPED_TRACE("killed at write " + std::to_string(n) + "\n" + killed.Run.Result.Output);
  ASSERT_TRUE(killed.Killed);
  if (s.Downloads && PointersMoved(before, host)) {
    EXPECT_GT(CallerKbDownloaded(host), CallerKbDownloaded(before)) << "pointers moved, the packet not counted";
  }

  std::vector<std::string> args = s.JoinAfter ? LocalJohn : s.Args;
  std::string keys = s.Keys;
  if (s.JoinAfter) {
    // A caller the killed run did not get to record is new to the door again.
    keys = (HasSettingsRecord(host) ? "" : NewUserKeys.substr(0, 31)) + JoinAllKeys(host);
  }
  SessionRun again = RunSession(host, args, keys, 0);
  SCOPED_TRACE("the run after it:\n" + again.Run.Screen);
  EXPECT_EQ(again.Run.Result.ExitCode, 0) << again.Run.Result.Output;
  EXPECT_EQ(again.Run.Screen.find("fatal error"), std::string::npos);
  EXPECT_EQ(again.Run.Screen.find("has no room for another member"), std::string::npos);

  ExpectWholeHost(s, before, host);
  if (s.JoinAfter) {
    EXPECT_EQ(MemberConferences(host), CleanRunOf(index).Joined);
  }
  fs::remove_all(host.Root);
}

class KilledSession : public ::testing::TestWithParam<std::tuple<int, int>> {};

TEST_P(KilledSession, RunAgainLeavesEveryFileWhole) {
  auto [session, shard] = GetParam();
  if (Sessions[session].Waits) GTEST_SKIP() << "waits until a board's user files are made whole";
  uint32_t writes = CleanRunOf(session).Writes;
  uint32_t stride = static_cast<uint32_t>(Stride(Sessions[session]));
  for (uint32_t n = 1 + static_cast<uint32_t>(shard) * stride; n <= writes; n += Shards * stride) {
    KillAndRunAgain(session, n);
    if (HasFailure()) break;  // one write that leaves a fault tells enough
  }
}

INSTANTIATE_TEST_SUITE_P(Crashes, KilledSession,
                         ::testing::Combine(::testing::Range(0, static_cast<int>(std::size(Sessions))),
                                            ::testing::Range(0, Shards)),
                         [](const ::testing::TestParamInfo<std::tuple<int, int>>& param) {
                           return std::string(Sessions[std::get<0>(param.param)].Name) + "_" +
                                  std::to_string(std::get<1>(param.param));
                         });

}  // namespace

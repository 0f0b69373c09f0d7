// A reply packet's message file posted whole on a sample host: after a
// local start-up for JOHN DOE the input is the work folder's NORDATST.MSG,
// and the reply reader walks it as an upload does: the header fields, the
// control messages (ADD, DROP, DL:), netmail with its credits and the
// nodelist, the duplicate scan, posting and appending into the boards in
// both text modes, the reply links, and the booking of the caller's
// counters. Afterwards every board is read back with the host stand-in's own
// reader and must be whole: numbers dense, every new message with its text,
// every earlier text as it was, links inside the board; the callers' files
// whole records.
#include <stdio.h>
#include <stdlib.h>

#include <filesystem>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "door/startup.h"
#include "fuzz/fuzz_target.h"
#include "fuzz/sample_host.h"
#include "platform/dos/dos.h"
#include "rep/process_reply.h"
#include "session/door_config.h"
#include "session/door_session.h"
#include "terminal/terminal.h"
#include "tools/gthost/host_config.h"
#include "tools/gthost/host_files.h"
#include "tools/gthost/host_records.h"
#include "tools/gthost/reports.h"

namespace fs = std::filesystem;

namespace {

gthost::MakeOptions SampleOptions() {
  gthost::MakeOptions options;
  options.boards.bigBoardMessages = 10;
  options.dosbinDir = BuiltDosbinFolder();
  return options;
}

std::string Drive() { return getenv("NORDA_DRIVE_C"); }

// One message of a board as the stand-in's report shows it.
struct ReportedMessage {
  unsigned Number = 0;
  std::vector<unsigned> Links;  // reply links and the message replied to
  std::string Text;             // the report from its "text:" line on
};

// A board read back: its messages and the faults found in it.
struct BoardReading {
  std::vector<ReportedMessage> Messages;
  std::set<std::string> Faults;
};

// The number after "field: " on a line of the report (a message's fields
// are indented by two blanks, the board's are not).
unsigned FieldNumber(const std::string& block, const std::string& field) {
  std::string label = field + ": ";
  size_t at = block.find("\n" + label);
  return at == std::string::npos ? 0 : static_cast<unsigned>(atoi(block.c_str() + at + 1 + label.size()));
}

std::vector<unsigned> Links(const std::string& block) {
  std::vector<unsigned> links;
  size_t at = block.find("\n  reply links: ");
  if (at != std::string::npos) {
    std::istringstream numbers(block.substr(at + 16, block.find('\n', at + 1) - at - 16));
    for (unsigned link = 0; numbers >> link;) links.push_back(link);
  }
  links.push_back(FieldNumber(block, "  reply to"));
  return links;
}

std::vector<ReportedMessage> SplitReport(const std::string& report) {
  std::vector<ReportedMessage> messages;
  for (size_t at = report.find("\nmessage "); at != std::string::npos;) {
    size_t end = report.find("\nmessage ", at + 1);
    std::string block = report.substr(at, end == std::string::npos ? std::string::npos : end - at);
    if (block.back() == '\n') block.pop_back();  // the report's last line end
    ReportedMessage message;
    message.Number = FieldNumber(block, "  number");
    message.Links = Links(block);
    size_t text = block.find("\n  text:");
    message.Text = text == std::string::npos ? "" : block.substr(text);
    messages.push_back(message);
    at = end;
  }
  return messages;
}

BoardReading ReadBoard(const gthost::ConferenceLine& conference) {
  BoardReading board;
  std::optional<gthost::Bytes> headers = gthost::ReadBytes(gthost::HostPath(Drive(), conference.folder + "\\MESSAGE.CTL"));
  if (!headers) return board;
  if (headers->size() % gthost::kMessageRecordSize != 0) board.Faults.insert("a partial header");
  std::ostringstream report;
  gthost::PrintBoard(Drive(), std::to_string(conference.number), {}, report);
  std::string text = report.str();
  board.Messages = SplitReport(text);
  unsigned base = FieldNumber("\n" + text, "base number");
  if (!headers->empty() && board.Messages.size() != headers->size() / gthost::kMessageRecordSize - 1)
    board.Faults.insert("the report misses messages");
  unsigned count = static_cast<unsigned>(board.Messages.size());
  for (unsigned k = 0; k < count; ++k) {
    const ReportedMessage& message = board.Messages[k];
    std::string name = "message " + std::to_string(message.Number);
    if (message.Number != ((base + k + 1) & 0xFFFF)) board.Faults.insert(name + " out of place");
    if (message.Text.rfind("\n  text: missing", 0) == 0) board.Faults.insert(name + " has no text");
    for (unsigned link : message.Links)
      if (link != 0 && ((link - base) & 0xFFFF) > count) board.Faults.insert(name + " links outside");
  }
  return board;
}

// Every file of a board's folder, by path.
using FolderFiles = std::map<std::string, std::optional<gthost::Bytes>>;

FolderFiles ReadFolder(const std::string& folder) {
  FolderFiles files;
  std::error_code missing;
  for (auto walk = fs::recursive_directory_iterator(folder, missing); walk != fs::recursive_directory_iterator(); ++walk)
    if (walk->is_regular_file()) files[walk->path().string()] = gthost::ReadBytes(walk->path().string());
  return files;
}

// A board as the sample has it.
struct BoardBaseline {
  gthost::ConferenceLine Conference;
  std::string HostFolder;
  FolderFiles Files;
  BoardReading Reading;
};

// The boards and the callers' files as the sample has them.
struct HostBaseline {
  bool Taken = false;
  std::vector<BoardBaseline> Boards;
  size_t UserFileSize = 0;
};
HostBaseline Baseline;

std::string HomeFile(const std::string& name) { return gthost::HostPath(Drive(), "C:\\GT\\LINES\\" + name); }

size_t FileSize(const std::string& path) {
  std::optional<gthost::Bytes> bytes = gthost::ReadBytes(path);
  return bytes ? bytes->size() : 0;
}

void TakeBaseline() {
  for (const gthost::ConferenceLine& conference : gthost::ReadConferences(Drive())) {
    std::string folder = gthost::HostPath(Drive(), conference.folder);
    Baseline.Boards.push_back({conference, folder, ReadFolder(folder), ReadBoard(conference)});
  }
  Baseline.UserFileSize = FileSize(HomeFile("USER.CTL"));
  Baseline.Taken = true;
}

void Fault(const std::string& where, const std::string& what) {
  fprintf(stderr, "reply packet: %s: %s\n", where.c_str(), what.c_str());
  abort();
}

// A board whose files are as they were is whole; any other is read back.
void CheckBoard(const BoardBaseline& board) {
  if (ReadFolder(board.HostFolder) == board.Files) return;
  const gthost::ConferenceLine& conference = board.Conference;
  const BoardReading& before = board.Reading;
  BoardReading after = ReadBoard(conference);
  for (const std::string& fault : after.Faults)
    if (!before.Faults.count(fault)) Fault(conference.folder, fault);
  if (after.Messages.size() < before.Messages.size()) Fault(conference.folder, "messages lost");
  for (size_t k = 0; k < before.Messages.size(); ++k)
    if (after.Messages[k].Text != before.Messages[k].Text)
      Fault(conference.folder, "message " + std::to_string(before.Messages[k].Number) + " has another text:" +
                                   after.Messages[k].Text + "\nin place of:" + before.Messages[k].Text);
}

void CheckHost() {
  for (const BoardBaseline& board : Baseline.Boards) CheckBoard(board);
  if (FileSize(HomeFile("USER.CTL")) != Baseline.UserFileSize) Fault("USER.CTL", "records added or lost");
  if (FileSize(HomeFile("NORDA.CTL")) % gthost::kSettingsRecordSize != 0) Fault("NORDA.CTL", "a partial record");
}

// The input, where an upload leaves the unpacked message file.
void PlaceMessageFile() {
  DosFile file;
  std::string name = Config.BbsId + ".MSG";
  if (DosCreateText(file, name) != DosOk || DosWriteText(file, FuzzInput()) != DosOk || DosClose(file) != DosOk)
    Fault(name, "cannot be written");
}

}  // namespace

const FuzzTarget Target = {
    .Prepare =
        [] {
          UseSampleEnvironment();
          DosSetTestClock({.Year = 2026, .Month = 12, .Day = 20, .Hour = 12});
          InputHooks.IdlePass = [] { DosAdvanceTestClock(60); };
          CommandLine.Parameters = {"-", "C:", "XXL-JOHN", "DOE", "C:\\OUT"};
        },
    .Read =
        [] {
          StartDoor();
          PlaceMessageFile();
          ProcessReply();
        },
    .MakeDrive =
        [] {
          RestoreSampleHost(SampleOptions());
          if (!Baseline.Taken) TakeBaseline();
        },
    .Check = CheckHost,
};

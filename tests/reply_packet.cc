// Reply packets for whole-program upload tests.
#include "tests/reply_packet.h"

#include <algorithm>
#include <filesystem>
#include <sstream>

#include "tools/gthost/reports.h"

namespace fs = std::filesystem;

namespace {

// Cuts longer text to the field's width and fills shorter text with blanks, so exactly `width`
// bytes are replaced and the block keeps its length.
void Put(std::string& block, size_t at, size_t width, const std::string& text) {
  std::string field = text.substr(0, width);
  field.resize(width, ' ');
  block.replace(at, width, field);
}

// Builds the 128-byte block that goes before a message's text. Bytes that no field covers stay
// blank.
std::string HeaderBlock(const ReplyMessage& m, size_t textBlocks, unsigned logical) {
  std::string block(128, ' ');
  block[0] = m.Status;
  Put(block, 1, 7, m.Conference);
  Put(block, 8, 8, m.Date);
  Put(block, 16, 5, m.Time);
  Put(block, 21, 25, m.To);
  Put(block, 46, 25, m.From);
  Put(block, 71, 25, m.Subject);
  Put(block, 108, 8, m.Reference);
  // The count includes this header block: 130 bytes of text fill 2 blocks and give "3". A test can
  // set Blocks to put in a count that disagrees with the text.
  Put(block, 116, 6, m.Blocks.empty() ? std::to_string(textBlocks + 1) : m.Blocks);
  block[122] = '\xE1';
  unsigned conference = static_cast<unsigned>(std::atoi(m.Conference.c_str()));
  // Both numbers are stored low byte first: conference 300 becomes 2Ch, 01h. Conference text that
  // is not a number gives 0.
  block[123] = static_cast<char>(conference & 0xFF);
  block[124] = static_cast<char>(conference >> 8);
  block[125] = static_cast<char>(logical & 0xFF);
  block[126] = static_cast<char>(logical >> 8);
  return block;
}

}  // namespace

// Ends every line, the last one too, with the single byte E3h instead of a newline.
std::string QwkText(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& line : lines) text += line + "\xE3";
  return text;
}

std::string ReplyMessageFile(const std::string& bbsId, const std::vector<ReplyMessage>& messages, char fill) {
  std::string file = bbsId;
  file.resize(128, ' ');
  unsigned logical = 0;
  for (const ReplyMessage& m : messages) {
    std::string text = m.Text;
    // Rounds up to whole 128-byte blocks, so the next header starts on a block boundary. Empty
    // text adds no block, and its header then counts 1.
    text.resize((text.size() + 127) / 128 * 128, fill);
    file += HeaderBlock(m, text.size() / 128, ++logical) + text;
  }
  return file;
}

// Zip runs inside the staging folder so that members are stored under their relative names;
// `archivePath` should therefore be absolute.
void WriteZipArchive(const std::string& archivePath, const std::vector<std::pair<std::string, std::string>>& members) {
  std::string staging = MakeTempFolder("zip");
  ProgramRun run;
  run.Env = {{"PATH", "/usr/bin:/bin"}, {"HOME", staging}, {"LANG", "C"}};
  run.WorkingDir = staging;
  run.Args = {"-q", "-X", archivePath};
  for (const auto& [name, bytes] : members) {
    fs::create_directories(fs::path(staging + "/" + name).parent_path());
    WriteHostFile(staging + "/" + name, bytes);
    run.Args.push_back(name);
  }
  // Zip would add to an existing archive and keep its old members.
  fs::remove(archivePath);
  ProgramResult zipped = RunProgram("/usr/bin/zip", run);
  if (zipped.ExitCode != 0) throw std::runtime_error("zip failed (" + std::to_string(zipped.ExitCode) + "): " + zipped.Output);
}

void PlaceReplyPacket(const SampleHost& host, const std::string& messageFile) {
  fs::create_directories(host.Root + "/IN");
  WriteZipArchive(host.Root + "/IN/NORDATST.REP", {{"NORDATST.MSG", messageFile}});
}

// The caller's name takes two arguments, and C:\IN is the folder that PlaceReplyPacket fills.
DoorRun RunPrepackUpload(const SampleHost& host, const std::string& options,
                         const std::map<std::string, std::string>& extraEnv) {
  return RunDoor(host, {options, "C:", "XXU-JOHN", "DOE", "C:\\IN"}, "", extraEnv);
}

std::string BoardReport(const SampleHost& host, const std::string& board, unsigned first, unsigned last) {
  gthost::BoardView view;
  view.first = first;
  view.last = last;
  std::ostringstream out;
  gthost::PrintBoard(host.Root, board, view, out);
  return out.str();
}

std::string CallerReport(const SampleHost& host, const std::string& name) {
  std::ostringstream out;
  gthost::PrintCaller(host.Root, name, out);
  return out.str();
}

// The paths are part of the result, so an added or renamed file shows up too, but only results
// from the same host compare equal.
std::string AllBoardFiles(const SampleHost& host) {
  std::vector<std::string> names;
  for (const auto& entry : fs::recursive_directory_iterator(host.Root + "/GT/MSG")) {
    std::string name = entry.path().filename().string();
    if (entry.is_regular_file() && name.rfind("USER_MSG", 0) != 0) names.push_back(entry.path().string());
  }
  // Directory iteration has no fixed order.
  std::sort(names.begin(), names.end());
  std::string all;
  for (const std::string& name : names) all += name + "\n" + ReadHostFile(name);
  return all;
}

std::string MessageWithSubject(const SampleHost& host, const std::string& board, const std::string& subject) {
  return MessageWithSubject(BoardReport(host, board), subject);
}

// Returns "" when no message has the subject. Each further match appends "TWICE", so a duplicate
// spoils an exact comparison.
std::string MessageWithSubject(const std::string& report, const std::string& subject) {
  std::string found;
  size_t at = 0;
  while ((at = report.find("\nmessage ", at)) != std::string::npos) {
    size_t end = report.find("\nmessage ", at + 1);
    std::string block = report.substr(at + 1, end == std::string::npos ? std::string::npos : end - at);
    // Matching the whole line keeps "Remote 1" from finding "Remote 10".
    if (block.find("\n  subject: " + subject + "\n") != std::string::npos) found += found.empty() ? block : "TWICE";
    at = end == std::string::npos ? report.size() : end;
  }
  return found;
}

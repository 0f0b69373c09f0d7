// GT.CNF, the drop file and the display-file search.
#include "session/host_files.h"

#include <vector>

#include "common/text.h"
#include "platform/dos/dos.h"
#include "session/close_file.h"
#include "session/door_session.h"
#include "session/fatal.h"

namespace {

// Fills the Host and Session records from the host's text files and derives further settings from
// them. Host.GtPath has to be set first, since both files are opened below it. ApplyFolderDefaults
// works on the folders GT.CNF supplied, and ActivateTimeBank on the flags ReadDropFile stored, so
// each runs after its reader. A file that cannot be opened or read ends the door through CheckIo.
constexpr size_t FolderWidth = 67;
constexpr size_t DescriptionWidth = 20;

// Folders are kept upper-cased and without a trailing "\".
std::string FolderValue(const std::string& value) {
  std::string folder = TrimRight(value);
  while (!folder.empty() && folder.back() == '\\') folder.pop_back();
  return CutText(folder, FolderWidth);
}

// The key is the first two characters and the value starts at the fourth; the third is skipped
// unchecked, so "LN 2" gives node 2. Unknown keys are passed over, and a repeated key overwrites
// the earlier value.
void ApplyGtConfigLine(const std::string& rawLine) {
  std::string line = UpperCase(rawLine);
  if (line.size() < 2) return;
  std::string key = line.substr(0, 2);
  std::string value = line.size() > 3 ? line.substr(3) : "";
  if (key == "CM") Session.ComPort = static_cast<uint8_t>(TextToInt(TrimRight(value)));
  else if (key == "LN") Session.Node = static_cast<uint8_t>(TextToInt(TrimRight(value)));
  else if (key == "LR") Host.LineDir = FolderValue(value);
  else if (key == "TP") Host.LocalDownloadDir = FolderValue(value);
  else if (key == "UP") Host.LocalUploadDir = FolderValue(value);
  else if (key == "DD") Host.BulletinDir = FolderValue(value);
  else if (key == "SM") Host.SysopBase = FolderValue(value);
  else if (key == "BB") Host.DisplayDir = FolderValue(value);
  else if (key == "MP") Host.MainBase = FolderValue(value);
  else if (key == "LO") Host.LogDir = FolderValue(value);
  else if (key == "LD") Host.LineDescription = CutText(value, DescriptionWidth);
}

// The drop file's words after the blanks are made single and the first two
// characters dropped; a missing word reads as "".
std::vector<std::string> DropFileWords(const std::string& line) {
  std::string single = SingleBlanks(line);
  single = single.size() > 2 ? single.substr(2) : "";
  std::vector<std::string> words(9);
  size_t word = 0, start = 0;
  // Stops after nine words or once start has passed the end: for "A B" start goes 0, 2, 4, and 4
  // exceeds the length 3.
  while (word < words.size() && start <= single.size()) {
    size_t blank = single.find(' ', start);
    if (blank == std::string::npos) blank = single.size();
    words[word++] = single.substr(start, blank - start);
    start = blank + 1;
  }
  return words;
}

// A speed of the drop file; a negative number reads as 0.
uint32_t SpeedOf(const std::string& text) {
  int32_t speed = TextToInt(text);
  return speed > 0 ? static_cast<uint32_t>(speed) : 0;
}

void ApplySpeedWord(const std::string& word) {
  if (word == "LOCAL") {
    Session.LocalMode = true;
    Session.PortSpeed = 57600;
    Session.ConnectSpeed = 14400;
  } else {
    Session.LocalMode = false;
    size_t comma = word.find(',');
    // A single number serves as both speeds; "38400,14400" gives port 38400 and connect 14400.
    if (comma == std::string::npos) {
      Session.PortSpeed = Session.ConnectSpeed = SpeedOf(word);
    } else {
      Session.PortSpeed = SpeedOf(word.substr(0, comma));
      Session.ConnectSpeed = SpeedOf(word.substr(comma + 1));
    }
  }
  Session.PortSpeedText = IntToText(Session.PortSpeed);
  Session.ConnectSpeedText = IntToText(Session.ConnectSpeed);
}

// "9:05" or "09:05" to minutes of the day.
int16_t StartMinuteOf(std::string word) {
  // In "9:05" the third character is not the colon, so a zero is put in front and the fixed
  // positions fit: 9 * 60 + 5 = 545.
  if (word.size() < 3 || word[2] != ':') word = "0" + word;
  int hours = TextToInt(word.substr(0, 2));
  int minutes = word.size() > 3 ? TextToInt(word.substr(3, 2)) : 0;
  return static_cast<int16_t>(hours * 60 + minutes);
}

// Flags are found anywhere in the word; SY also grants what FR grants.
void ApplyUserFlags() {
  const std::string& flags = Session.UserFlags;
  if (flags.find("SY") != std::string::npos) Session.IsSysop = Session.DotLinesAllowed = true;
  if (flags.find("FR") != std::string::npos) Session.DotLinesAllowed = true;
  if (flags.find("RC") != std::string::npos) Session.NetmailAlwaysCharged = true;
}

}  // namespace

void ReadGtConfig() {
  DosFile file;
  std::string name = Host.GtPath + "\\GT.CNF";
  NoteFileName(name);
  CheckIo(DosOpenText(file, name));
  std::string line;
  while (!DosTextEof(file)) {
    CheckIo(DosReadLine(file, line));
    ApplyGtConfigLine(line);
  }
  CloseAfterUse(file);
}

void ReadDropFile() {
  DosFile file;
  std::string name = Host.GtPath + "\\GTUSER.BBS";
  NoteFileName(name);
  CheckIo(DosOpenText(file, name));
  if (DosTextEof(file)) {
    // Closed first, because FatalError does not return.
    CloseAfterUse(file);
    FatalError("eof [" + DosFullPath(name) + "]");
  }
  std::string line;
  CheckIo(DosReadLine(file, line));
  CloseAfterUse(file);

  std::vector<std::string> words = DropFileWords(line);
  std::string name30 = words[0];
  // A second word that starts with ";" is not part of the name.
  if (!words[1].empty() && words[1][0] != ';') name30 += " " + words[1];
  Session.UserName = CutText(name30, 30);
  Session.UserFlags = words[2];
  ApplySpeedWord(words[3]);
  Session.AnsiCaller = words[4].substr(0, 4) == "ANSI";
  int allowed = TextToInt(words[6]);
  int cap = TextToInt(words[7]);
  // Allowed 60 with cap 45 gives 39; allowed 30 with cap 45 stays 30.
  Session.TimeAllowed = static_cast<int16_t>(allowed > cap ? cap - 6 : allowed);
  Session.StartMinute = StartMinuteOf(words[8]);
  ApplyUserFlags();
}

void ApplyFolderDefaults() {
  if (Host.DisplayDir.empty()) Host.DisplayDir = Host.GtPath;
  Session.MultiLine = !Host.LineDir.empty();
  Host.HomeDir = Session.MultiLine ? Host.LineDir : Host.GtPath;
}

void ActivateTimeBank() {
  TimeBank bank;
  size_t at = Session.UserFlags.find("TB=");
  // The length test comes first, so the colon's index is within the flags and the last field,
  // characters 29 to 31, is complete. If either test fails, a default bank replaces the session's.
  if (at != std::string::npos && Session.UserFlags.size() - at >= 31 && Session.UserFlags[at + 23] == ':') {
    std::string item = Session.UserFlags.substr(at, 31);
    // Positions count from 1 within the item, hence the - 1.
    auto number = [&item](size_t position, size_t width) {
      return static_cast<uint16_t>(TextToInt(item.substr(position - 1, width)));
    };
    bank.RatePer100Kb = number(10, 2);
    bank.RatePerFile = number(13, 2);
    bank.DepositPerReply = number(16, 2);
    bank.DepositPerDownload = number(19, 2);
    bank.DepositCeiling = number(25, 3);
    bank.DeductionCeiling = number(29, 3);
    bank.Active = !HasDoorOption('B');
  }
  Session.Bank = bank;
}

std::string FindDisplayFile(const std::string& name) {
  std::string found = DosFileSearch(name, Host.GtPath + ";" + Host.DisplayDir);
  Session.LastFileName = found;
  return found;
}

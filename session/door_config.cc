// NORDA.CNF: the door's identity, limits, networks, special persons and the
// conference lines, read once at start-up into Config and Conferences.
#include "session/door_config.h"

#include <algorithm>
#include <cmath>

#include "common/text.h"
#include "platform/dos/dos.h"
#include "session/close_file.h"
#include "session/door_session.h"
#include "session/fatal.h"
#include "session/host_files.h"

// Reads the configuration file line by line into Config and Conferences, then derives what depends
// on the whole file. ClearConferenceTable has to run before LoadDoorConfig, since a number whose
// entry still has a name is refused as in use. Key lines fill Config, while conference lines fill
// one table entry each and collect the network ids in order of appearance. BuildNetmailRouting
// needs that finished list and table, so it belongs after the load. LoadConferenceFlags later
// unpacks one entry's flags into ConferenceHere for the conference being worked on.
DoorConfig Config;
std::array<ConferenceEntry, ConferenceCount> Conferences;
CurrentConferenceFlags ConferenceHere;

namespace {
[[maybe_unused]] const bool ConfigReset = AddRecordReset([] {
  Config = DoorConfig{};
  // Runs after Config is replaced, because it also sets the routing in Config to NoConference.
  ClearConferenceTable();
  ConferenceHere = CurrentConferenceFlags{};
});
}  // namespace

namespace {

constexpr size_t NetworkIdsWidth = 30;
constexpr size_t BoardFolderWidth = 30;
constexpr size_t ProgramPathWidth = 79;

// Conference line columns, 0-based.
constexpr size_t SeparatorColumns[] = {4, 8, 21};
constexpr size_t LevelColumn = 6;
constexpr size_t NameColumn = 10, NameWidth = 10;
constexpr size_t RestColumn = 23;

std::string DefaultDisplayFile(const std::string& base) {
  std::string found = FindDisplayFile(base + ".CBS");
  // The .BBS file is looked for only when there is no .CBS file; with neither the name stays
  // empty.
  if (found.empty()) found = FindDisplayFile(base + ".BBS");
  return found;
}

void SetConfigDefaults() {
  DoorConfig defaults;
  // These two fields are set up by ClearConferenceTable, so they are carried across the reset of
  // all the others.
  defaults.NetworkIds = Config.NetworkIds;
  defaults.NetmailRouting = Config.NetmailRouting;
  Config = defaults;
  Config.NewFilesSource = Host.LocalUploadDir;
  Config.WelcomeFile = DefaultDisplayFile("GTWELCOM");
  Config.NewsFile = DefaultDisplayFile("GTBULLET");
  Config.GoodbyeFile = DefaultDisplayFile("GTBYE");
}

// A bound of RS or RF: a positive number, else the default (a bound of 0
// would refuse every reply packet).
uint64_t BoundValue(const std::string& value, uint64_t unit, uint64_t fallback) {
  int64_t number = TextToInt(value);
  // With a unit of 1024 a value of 500 becomes 512000 bytes.
  return number > 0 ? static_cast<uint64_t>(number) * unit : fallback;
}

// "NAME/rest" for this caller: the rest, or false for another caller.
bool ValueForCaller(const std::string& value, std::string& rest) {
  size_t slash = value.find('/');
  if (slash == std::string::npos) return false;
  // The caller's name is compared without regard to case; the part after the slash is handed back
  // as written.
  if (UpperCase(TrimRight(value.substr(0, slash))) != UpperCase(Session.UserName)) return false;
  rest = value.substr(slash + 1);
  return true;
}

// "NAME/12,C:\OWN" gives this caller the folder C:\OWN for conference 12. It must stand before the
// line of conference 12, which looks for a folder already set. Another caller's line, a missing
// comma or a number outside the table is passed over.
void ApplySpecialPerson(const std::string& value) {
  std::string rest;
  if (!ValueForCaller(value, rest)) return;
  size_t comma = rest.find(',');
  if (comma == std::string::npos) return;
  int n = TextToInt(TrimRight(rest.substr(0, comma)));
  if (n < 0 || n >= ConferenceCount) return;
  Conferences[n].BoardFolder = CutText(UpperCase(TrimRight(rest.substr(comma + 1))), BoardFolderWidth);
}

void ApplyKeyLine(std::string line) {
  // Everything from "<-" on is a remark and is cut before the value is taken, so it never ends up
  // in a setting.
  size_t comment = line.find("<-");
  if (comment != std::string::npos) line.erase(comment);
  line = TrimRight(line);
  std::string key = UpperCase(line.substr(0, 2));
  std::string value = line.size() > 3 ? line.substr(3) : "";
  std::string upper = UpperCase(value);
  // Kept in capitals because ProcessReply raises only the packet's ID before comparing the two.
  if (key == "ID") Config.BbsId = CutText(upper, 8);
  else if (key == "SN") Config.SysopName = CutText(value, 30);
  else if (key == "BN") Config.BbsName = CutText(value, 79);
  else if (key == "BC") Config.BbsCity = CutText(value, 30);
  else if (key == "BP") Config.BbsPhone = CutText(value, 30);
  else if (key == "UP") Config.NewFilesSource = CutText(upper, 67);
  else if (key == "WE") Config.WelcomeFile = CutText(upper, 79);
  else if (key == "NE") Config.NewsFile = CutText(upper, 79);
  else if (key == "BY") Config.GoodbyeFile = CutText(upper, 79);
  else if (key == "MA") Config.ConferenceLimit = static_cast<uint16_t>(TextToInt(value));
  else if (key == "MP") Config.PacketLimit = static_cast<uint16_t>(TextToInt(value));
  else if (key == "NT") Config.HomeNet = static_cast<uint16_t>(TextToInt(value));
  else if (key == "NS") {
    std::string ids;
    if (ValueForCaller(value, ids)) Config.NetStatusIds = CutText(UpperCase(ids), 25);
  } else if (key == "SP") ApplySpecialPerson(value);
  else if (key == "DN") Config.DefaultNet = CutText(upper, 2);
  else if (key == "RS") Config.ReplyBound.Bytes = BoundValue(value, 1024, DosDefaultUnpackBound.Bytes);
  else if (key == "RF")
    Config.ReplyBound.Members = static_cast<uint32_t>(BoundValue(value, 1, DosDefaultUnpackBound.Members));
}

// Each flag letter toggles its bit; other characters are ignored.
uint8_t ToggleFlags(uint8_t flags, const std::string& letters) {
  // Because a letter toggles, the same flag given twice is off again: "SS" leaves FlagStrip clear,
  // and so does any even number of them.
  for (char letter : UpperCase(letters)) {
    switch (letter) {
      case 'S': flags ^= FlagStrip; break;
      case 'A': case '=': flags ^= FlagExactLevel; break;
      case 'N': case '~': flags ^= FlagNetmail; break;
      case 'P': case '^': flags ^= FlagPublicOnly; break;
      case 'R': case '<': flags ^= FlagReadOnly; break;
      case 'X': case '$': flags ^= FlagPrivateOnly; break;
      case 'G': case '*': flags ^= FlagNeedsValidation; break;
      default: break;
    }
  }
  return flags;
}

int ConferenceNumberOf(const std::string& line) {
  std::string digits = TrimRight(TrimLeft(line.substr(0, 3)));
  // A sign is refused although it may belong to a number, since a negative value would index
  // before the table.
  if (!IsNumber(digits) || digits[0] == '-' || digits[0] == '+') {
    FatalError("invalid conf number [" + line + "]");
  }
  int n = TextToInt(digits);
  if (n >= ConferenceCount) FatalError("invalid conf number [" + line + "]");
  if (!Conferences[n].ConferenceName.empty()) FatalError("conf number in use [" + line + "]");
  return n;
}

// Levels are compared in character order as bytes: a level of 80h and
// above is below "Z", whatever the sign of char.
bool LevelBelow(char level, char other) { return static_cast<uint8_t>(level) < static_cast<uint8_t>(other); }

// Levels nearer "A" reach further: a conference at "C" stays for callers at "A" to "C" and is
// withdrawn for "D". With FlagExactLevel only "C" itself keeps it, apart from a sysop who passes
// the first test.
bool WithdrawnByAccessRule(const ConferenceEntry& entry) {
  if (LevelBelow(entry.AccessLevel, Session.UserLevel)) return true;
  return (entry.ConferenceFlags & FlagExactLevel) && !Session.IsSysop &&
         entry.AccessLevel != Session.UserLevel;
}

void ApplyConferenceLine(const std::string& line) {
  // Passing this loop proves the line has at least 22 characters, so the number, level and name
  // can be taken without further length checks.
  for (size_t column : SeparatorColumns) {
    if (line.size() <= column || line[column] != '|') FatalError("not proper format [" + line + "]");
  }
  int n = ConferenceNumberOf(line);
  ConferenceEntry& entry = Conferences[n];
  // Kept at its full ten characters, blanks included, so even a blank name is not empty and marks
  // the number as used.
  entry.ConferenceName = line.substr(NameColumn, NameWidth);
  entry.ConferenceFlags = 0;

  std::string rest = line.size() > RestColumn ? UpperCase(line.substr(RestColumn)) : "";
  size_t comma = rest.find(',');
  if (comma != std::string::npos) {
    // The flags are cut off before the network id is looked for. "LO=C:\GEN,SP" gives the flags S
    // and P, then the network LO, then the folder C:\GEN.
    entry.ConferenceFlags = ToggleFlags(0, rest.substr(comma));
    rest.erase(comma);
  }
  if (rest.size() >= 3 && rest[2] == '=') {
    entry.NetworkId = rest.substr(0, 2);
    rest.erase(0, 3);
  } else {
    entry.NetworkId = "LO";
  }
  if (Config.NetworkIds.find(entry.NetworkId) == std::string::npos) {
    // Each id takes three characters with its blank, which NetworkIdAt relies on; the width of 30
    // holds ten of them.
    Config.NetworkIds = CutText(Config.NetworkIds + entry.NetworkId + " ", NetworkIdsWidth);
  }

  // A folder that is already set came from an SP line. The entry then takes the caller's own
  // level, so neither access rule can withdraw it.
  if (!entry.BoardFolder.empty()) {
    Config.SpecialPersonConferences.push_back(n);
    entry.AccessLevel = Session.UserLevel;
  } else {
    entry.AccessLevel = line[LevelColumn];
  }
  // Only the name is cleared. Folder and flags stay, so the main and sysop bases are still
  // recognised below for a caller who may not enter them.
  if (WithdrawnByAccessRule(entry)) entry.ConferenceName.clear();
  if (entry.BoardFolder.empty()) {
    std::string folder = TrimRight(rest);
    while (!folder.empty() && folder.back() == '\\') folder.pop_back();
    entry.BoardFolder = CutText(folder, BoardFolderWidth);
  }
  if (entry.BoardFolder == Host.MainBase) Config.MainConference = n;
  if (entry.BoardFolder == Host.SysopBase) Config.SysopConference = n;
}

bool IsBlankLine(const std::string& line) { return TrimRight(line).empty(); }

void ApplyConfigLine(const std::string& line) {
  // Tested first, so a line whose third character is "=" is a key line even when it starts with
  // "-" or ";".
  if (line.size() >= 3 && line[2] == '=') {
    ApplyKeyLine(line);
  } else if (IsBlankLine(line) || line[0] == '-' || line[0] == ';') {
    return;
  } else {
    ApplyConferenceLine(line);
  }
}

// The one in HomeDir is read only when GtPath has none: a file there that
// cannot be opened at this moment is a fault of its own, not a reason to run
// on another configuration.
void OpenDoorConfigFile(DosFile& file) {
  std::string name = Host.GtPath + "\\NORDA.CNF";
  NoteFileName(name);
  int result = DosOpenText(file, name);
  // Success returns here and every error but a missing file is fatal here; only a missing file
  // goes on to HomeDir.
  if (result != DosFileNotFound) return CheckIo(result);
  name = Host.HomeDir + "\\NORDA.CNF";
  NoteFileName(name);
  CheckIo(DosOpenText(file, name));
}

// Limits are kept per 2400 bps of connect speed; a fast line's limit stops
// at the 16-bit top instead of wrapping.
uint16_t ScaledLimit(uint16_t value) {
  // A limit of 100 becomes 400 at 9600 bps and 50 at 1200 bps.
  long scaled = std::lround(value * static_cast<double>(Session.ConnectSpeed) / 2400.0);
  return static_cast<uint16_t>(std::min(scaled, 65535L));
}

void CheckBaseConference(int conference, const std::string& base, const std::string& what) {
  // An empty host base would match a conference line without a folder, so the folder is tested as
  // well as the number.
  if (conference == NoConference || Conferences[conference].BoardFolder.empty()) {
    FatalError(what + " message base [" + base + "] not specified as conf");
  }
}

// The first of the names found on the DOS path, or "".
std::string FindProgram(std::initializer_list<const char*> names) {
  for (const char* name : names) {
    std::string found = DosFileSearch(name, Session.DosPath);
    if (!found.empty()) return CutText(found, ProgramPathWidth);
  }
  return "";
}

// PKZIP, PKUNZIP and a protocol program are required and end the door when missing. The ARJ,
// HSLINK and LHA paths may stay empty, and HsLinkAvailable records whether HSLINK was found.
void FindOutsidePrograms() {
  Config.ArjPath = FindProgram({"ARJ.EXE"});
  Config.PkzipPath = FindProgram({"PKZIP.EXE"});
  if (Config.PkzipPath.empty()) FatalError("not found in path [PKZIP.EXE]");
  Config.PkunzipPath = FindProgram({"PKUNZIP.EXE"});
  if (Config.PkunzipPath.empty()) FatalError("not found in path [PKUNZIP.EXE]");
  Config.ProtocolPath = FindProgram({"GSZ.EXE", "DSZ.EXE", "DSZ.COM"});
  if (Config.ProtocolPath.empty()) FatalError("not found in path [DSZ.COM]");
  Config.HsLinkPath = FindProgram({"HSLINK.EXE"});
  Session.HsLinkAvailable = !Config.HsLinkPath.empty();
  Config.LhaPath = FindProgram({"LHARC.EXE", "LHA.EXE"});
}

}  // namespace

void ClearConferenceTable() {
  // Copied from one blank entry: each start-up clears all of them.
  static const ConferenceEntry blank = [] {
    ConferenceEntry entry;
    // Two NULs instead of nothing: a search for an empty id succeeds in any string, which would
    // let LoadConferenceFlags set NetStatusHere for an entry that has no line.
    entry.NetworkId = std::string(2, '\0');
    return entry;
  }();
  Conferences.fill(blank);
  Config.NetworkIds.clear();
  Config.NetmailRouting.fill(NoConference);
}

void LoadDoorConfig() {
  SetConfigDefaults();
  DosFile file;
  OpenDoorConfigFile(file);
  std::string line;
  while (!DosTextEof(file)) {
    CheckIo(DosReadLine(file, line));
    ApplyConfigLine(line);
  }
  CloseAfterUse(file);
  // Scaled after the last line is read, so a default limit is scaled just like a configured one,
  // and each exactly once.
  Config.ConferenceLimit = ScaledLimit(Config.ConferenceLimit);
  Config.PacketLimit = ScaledLimit(Config.PacketLimit);
  Config.NetStatus = !Config.NetStatusIds.empty();
  CheckBaseConference(Config.MainConference, Host.MainBase, "main");
  CheckBaseConference(Config.SysopConference, Host.SysopBase, "sysop");
  FindOutsidePrograms();
}

std::string NetworkIdAt(int k) {
  // Ids are counted from 1 and stand three characters apart: in "LO FI " the second starts at 3.
  size_t at = static_cast<size_t>(3 * k - 3);
  if (k < 1 || at + 2 > Config.NetworkIds.size()) return "";
  return Config.NetworkIds.substr(at, 2);
}

void BuildNetmailRouting() {
  for (int k = 1; k <= NetworkCount; ++k) {
    std::string id = NetworkIdAt(k);
    if (id.empty()) continue;
    for (int n = 0; n < ConferenceCount; ++n) {
      const ConferenceEntry& entry = Conferences[n];
      // The search does not stop at a match, so the highest-numbered netmail conference of a
      // network gets its mail.
      if ((entry.ConferenceFlags & FlagNetmail) && entry.NetworkId == id) Config.NetmailRouting[k - 1] = n;
    }
  }
  size_t p = Config.DefaultNet.empty() ? std::string::npos : Config.NetworkIds.find(Config.DefaultNet);
  if (p != std::string::npos) {
    // Turns a position back into an id's number: "FI" found at 3 in "LO FI " gives (3 + 1 + 2) / 3
    // = 2.
    int defaultNet = static_cast<int>((p + 1 + 2) / 3);  // p counted from 1
    for (int& route : Config.NetmailRouting) {
      // Networks without a netmail conference borrow the default network's; when that has none
      // either, they stay at NoConference.
      if (route == NoConference) route = Config.NetmailRouting[defaultNet - 1];
    }
  }
}

void LoadConferenceFlags(int n) {
  if (n < 0 || n >= ConferenceCount) {
    // Clears the flags of the conference before, so that they do not carry over to a number
    // outside the table, such as the -1 of an unreadable field.
    ConferenceHere = CurrentConferenceFlags{};
    return;
  }
  const ConferenceEntry& entry = Conferences[n];
  uint8_t flags = entry.ConferenceFlags;
  ConferenceHere.Strip = flags & FlagStrip;
  ConferenceHere.ExactLevel = flags & FlagExactLevel;
  ConferenceHere.Netmail = flags & FlagNetmail;
  ConferenceHere.PublicOnly = flags & FlagPublicOnly;
  ConferenceHere.ReadOnly = flags & FlagReadOnly;
  ConferenceHere.PrivateOnly = flags & FlagPrivateOnly;
  ConferenceHere.NeedsValidation = flags & FlagNeedsValidation;
  ConferenceHere.NetStatusHere =
      Config.NetStatus && Config.NetStatusIds.find(entry.NetworkId) != std::string::npos;
}

// The name is the mark of existence, so a conference withdrawn from this caller counts as absent,
// just like a number with no line.
bool ConferenceExists(int n) { return n >= 0 && n < ConferenceCount && !Conferences[n].ConferenceName.empty(); }

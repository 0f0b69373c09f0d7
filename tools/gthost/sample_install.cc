// Writing the sample installation: host configuration, users, boards, file
// base, bulletins, display files, nodelist, board directory, door files.
#include "tools/gthost/sample_install.h"

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <stdexcept>

#include "tools/gthost/hash_index.h"
#include "tools/gthost/host_config.h"
#include "tools/gthost/host_files.h"
#include "tools/gthost/host_users.h"
#include "tools/gthost/name_hash.h"

#ifndef GTHOST_DEFAULT_HELP_FILE
// CopyHelpFile falls back on this path when the options name no help file. The build can define
// it; the fallback here only keeps the code compiling without that.
#define GTHOST_DEFAULT_HELP_FILE ""
#endif

namespace gthost {

namespace {

// A line made of this byte and a DOS path names another file. Bulletin 12, RULES.TXT and the
// GT*.BBS and GT*.CBS screens below hold such lines.
constexpr char kCtrlF = '\x06';
// Record capacity asked for FILES.IDX. WriteFileBase puts six keys in it and throws when InsertKey
// reports failure.
constexpr std::size_t kFileIndexRecords = 128;

// Files get the old stamp unless the caller passes another, so a file that must look recent needs
// kNewStamp spelled out at its call.
void Text(const std::string& root, const std::string& dosPath, const std::vector<std::string>& lines,
          const FileStamp& stamp = kOldStamp) {
  const std::string path = HostPath(root, dosPath);
  WriteLines(path, lines);
  // The stamp has to come after the write, because writing sets the modification time to now.
  SetStamp(path, stamp);
}

void Binary(const std::string& root, const std::string& dosPath, const Bytes& bytes,
            const FileStamp& stamp = kOldStamp) {
  const std::string path = HostPath(root, dosPath);
  WriteBytes(path, bytes);
  SetStamp(path, stamp);
}

void Folder(const std::string& root, const std::string& dosPath) { MakeFolders(HostPath(root, dosPath)); }

std::vector<std::string> GtCnfLines(const MakeOptions& o) {
  std::vector<std::string> lines = {"CM 1", "LN 1"};
  // This line and SampleHomeDir must agree: with LR the control files go to kLinesDir, without it
  // to kGtPath. Changing one alone would leave GT.CNF pointing away from the folder MakeSample
  // fills.
  if (!o.singleLine) lines.push_back(std::string("LR ") + kLinesDir);
  lines.insert(lines.end(), {"TP C:\\GT\\QWKOUT", "UP C:\\GT\\FILES\\UPLOADS", "DD C:\\GT\\BULLETIN",
                             "SM C:\\GT\\MSG\\SYSOP", "BB C:\\GT\\DISPLAY", "MP C:\\GT\\MSG\\MAIN",
                             "LO C:\\GT\\LOGS", "LD NORDA TEST LINE", "XX keys the door does not know are the host's"});
  return lines;
}

// The names after SN=, NS= and SP= are also users in SampleUsers, and the SP= folder is listed in
// GTMDIR.BBS, so renaming one means changing the others. DN= is the one key taken from the
// options.
std::vector<std::string> NordaCnfLines(const MakeOptions& o) {
  std::vector<std::string> lines = {
      "; NORDA.CNF of the sample installation",
      "; Key lines have \"=\" as their third character; \"<-\" starts a comment on them.",
      "ID=NORDATST",
      "SN=Sam Sysop",
      "BN=The NORDA Test Board",
      "BC=Springfield, USA",
      "BP=555-010-0100",
      "MA=50      <- messages per conference for each 2400 bps of connect speed",
      "MP=1000    <- messages per packet for each 2400 bps",
      "NT=100     <- own net: netmail inside it is free",
      "DN=" + o.defaultNet + "      <- networks without a netmail conference use this one's",
      "NS=NANCY NETWORK/FN,IN",
      "SP=PAT SPECIAL/30,C:\\GT\\MSG\\SPECIAL",
      "XX=keys the door does not know are ignored",
      "",
      "- Num   Lvl   Name         Net=Folder,flags",
  };
  for (const SampleConference& c : SampleConferences()) lines.push_back(ConferenceLineText(c));
  // MakeSample hands the same o.boards to SampleBoards, so the conference lines here and the
  // boards written there come from one setting.
  for (const SampleConference& c : GeneratedConferences(o.boards.conferences)) lines.push_back(ConferenceLineText(c));
  return lines;
}

void WriteConfiguration(const std::string& root, const MakeOptions& o) {
  Text(root, "C:\\GT\\GT.CNF", GtCnfLines(o));
  Text(root, "C:\\GT\\NORDA.CNF", NordaCnfLines(o));
  // The drop file goes to kGtPath even when the control files live in kLinesDir.
  WriteDropFile(root, kGtPath, o.drop);
}

// One table drives both the files on disk and the database, which keeps sizes, tags and folders in
// step. FILES.CTL holds the records, and FILES.IDX leads from the hash of a name to its record
// number. Both are built in memory and written after the loop, once every key has found a place.
void WriteFileBase(const std::string& root, const std::string& homeDir, bool tagList) {
  struct AreaFile {
    const char* folder;
    const char* name;
    std::size_t size;
    FileStamp stamp;
    std::uint32_t tag;
    bool inDatabase;
  };
  // The sizes here are repeated by hand in the FILES.BBS lists below, so a change needs making in
  // both. README.TXT and UPLOADS.CTL are on disk only: they have no record and no line in
  // FILES.BBS.
  const AreaFile files[] = {
      {"C:\\GT\\FILES\\UPLOADS", "PROGRAM.ZIP", 12000, kNewStamp, 12345, true},
      {"C:\\GT\\FILES\\UPLOADS", "NEWGAME.ARJ", 5000, kNewStamp, 7, true},
      {"C:\\GT\\FILES\\UPLOADS", "OLDFILE.ZIP", 800, kOldStamp, 3, true},
      {"C:\\GT\\FILES\\UPLOADS", "README.TXT", 300, kNewStamp, 0, false},
      {"C:\\GT\\FILES\\UPLOADS", "UPLOADS.CTL", 64, kNewStamp, 0, false},
      {"C:\\GT\\FILES\\UTILS", "TOOLS.ZIP", 2048, kOldStamp, 42, true},
      {"C:\\GT\\FILES\\UTILS", "ACQ.ZIP", 100, kOldStamp, 501, true},
      {"C:\\GT\\FILES\\UTILS", "PAA.ZIP", 200, kOldStamp, 502, true},
  };
  // A zeroed record takes place 0, so real records count from 1 and record 1 starts at offset
  // kFileRecordSize.
  Bytes ctl(kFileRecordSize, 0);
  Bytes idx = MakeEmptyIndex(kFileIndexRecords);
  unsigned record = 0;
  for (const AreaFile& f : files) {
    Folder(root, f.folder);
    Bytes content(f.size);
    // The text has 18 characters, so i % 18 never reaches its closing NUL; byte 18 is "N" again.
    // The content is the same on every run.
    for (std::size_t i = 0; i < f.size; ++i) content[i] = static_cast<std::uint8_t>("NORDA sample file "[i % 18]);
    Binary(root, std::string(f.folder) + "\\" + f.name, content, f.stamp);
    // Skipping before the count goes up keeps the record numbers free of gaps: OLDFILE.ZIP is 3,
    // the two files after it get none, and TOOLS.ZIP is 4.
    if (!f.inDatabase) continue;
    ++record;
    // The record holds the folder with a closing backslash, which the table leaves out.
    const Bytes rec = EncodeFile(FileEntry{f.name, std::string(f.folder) + "\\", f.tag, static_cast<std::uint32_t>(f.size)});
    ctl.insert(ctl.end(), rec.begin(), rec.end());
    if (InsertKey(idx, HostNameHash(f.name), record) < 0) throw std::runtime_error("FILES.IDX is full");
  }
  // The loop leaves record at the last number given out, 6 for this table. The header must have it
  // before the index is written.
  Put16(idx, kIndexHeaderLastRecord, record);
  Binary(root, homeDir + "\\FILES.CTL", ctl);
  Binary(root, homeDir + "\\FILES.IDX", idx);

  // Lines that begin with " |" continue the description above them. MISSING.ZIP is listed here but
  // has neither a file nor a record.
  Text(root, "C:\\GT\\FILES\\UPLOADS\\FILES.BBS",
       {"NEWGAME.ARJ   5000 01-01-35  A new adventure game", " | for two players,", " |  with sound",
        "OLDFILE.ZIP    800 11-02-93  An old file", "PROGRAM.ZIP  12000 01-01-35  A useful program",
        " | version 2.0", "MISSING.ZIP    100 01-01-35  Listed but not on disk"});
  Text(root, "C:\\GT\\FILES\\UTILS\\FILES.BBS",
       {"TOOLS.ZIP     2048 11-02-93  Sysop tools", "ACQ.ZIP        100 11-02-93  Hash twin one",
        "PAA.ZIP        200 11-02-93  Hash twin two"});
  // The number is the tag of TOOLS.ZIP in the table above, 42, padded to eight digits; the two
  // have to stay equal.
  if (tagList) Text(root, "C:\\GT\\GT_TAG.LST", {"00000042 C:\\GT\\FILES\\UTILS\\TOOLS.ZIP"});
}

// Bulletins 1 and 2 carry the old stamp, 7 and 12 the new one, which gives a check by date both
// outcomes. The files 1000 and NEWS are new as well, so their age alone does not rule them out.
void WriteBulletins(const std::string& root) {
  Folder(root, "C:\\GT\\BULLETIN");
  Text(root, "C:\\GT\\BULLETIN\\BULLETIN.BBS", {"Bulletins: 1 rules, 2 history, 7 events, 12 files"});
  Text(root, "C:\\GT\\BULLETIN\\1", {"Bulletin 1: the rules of this board.", "Be polite."});
  Text(root, "C:\\GT\\BULLETIN\\2", {"Bulletin 2: the history of this board."});
  Text(root, "C:\\GT\\BULLETIN\\7", {"Bulletin 7 in plain text."}, kNewStamp);
  Text(root, "C:\\GT\\BULLETIN\\7.CBS", {"\x1b[1;33mBulletin 7 in colour.\x1b[0m"}, kNewStamp);
  // The middle line names a file that WriteDisplayFiles creates later in the same run.
  Text(root, "C:\\GT\\BULLETIN\\12",
       {"Bulletin 12: file areas.", std::string(1, kCtrlF) + "C:\\GT\\DISPLAY\\SYSINFO.TXT", "End of bulletin 12."},
       kNewStamp);
  Text(root, "C:\\GT\\BULLETIN\\1000", {"A file named 1000 is not a bulletin."}, kNewStamp);
  Text(root, "C:\\GT\\BULLETIN\\NEWS", {"A file named NEWS is not a bulletin."}, kNewStamp);
}

// Each .CBS screen has the text of its .BBS twin with ANSI colour codes added, so edits belong in
// both. The references nest: GTBULLET names RULES.TXT, which in turn names SYSINFO.TXT.
void WriteDisplayFiles(const std::string& root) {
  Folder(root, "C:\\GT\\DISPLAY");
  Text(root, "C:\\GT\\DISPLAY\\SYSINFO.TXT", {"System: The NORDA Test Board, Springfield.", "Sysop: Sam Sysop."});
  Text(root, "C:\\GT\\DISPLAY\\RULES.TXT",
       {"Rule 1: be polite.", std::string(1, kCtrlF) + "C:\\GT\\DISPLAY\\SYSINFO.TXT", "Rule 2: no flames."});
  const std::string sysinfo = std::string(1, kCtrlF) + "C:\\GT\\DISPLAY\\SYSINFO.TXT";
  const std::string rules = std::string(1, kCtrlF) + "C:\\GT\\DISPLAY\\RULES.TXT";
  // Nothing writes MISSING.TXT, so GTBULLET refers to one file that is not there, with a line of
  // text still to come after it.
  const std::string missing = std::string(1, kCtrlF) + "C:\\GT\\DISPLAY\\MISSING.TXT";
  Text(root, "C:\\GT\\GTWELCOM.BBS", {"Welcome to The NORDA Test Board!", sysinfo, "Enjoy your stay."});
  Text(root, "C:\\GT\\GTWELCOM.CBS",
       {"\x1b[1;33mWelcome to The NORDA Test Board!\x1b[0m", sysinfo, "\x1b[36mEnjoy your stay.\x1b[0m"});
  Text(root, "C:\\GT\\GTBULLET.BBS", {"News of the board.", rules, missing, "End of news."}, kNewStamp);
  Text(root, "C:\\GT\\GTBULLET.CBS",
       {"\x1b[1;32mNews of the board.\x1b[0m", rules, missing, "\x1b[1;32mEnd of news.\x1b[0m"}, kNewStamp);
  Text(root, "C:\\GT\\GTBYE.BBS", {"Thank you for calling.", sysinfo, "Goodbye!"});
  Text(root, "C:\\GT\\GTBYE.CBS", {"\x1b[1;35mThank you for calling.\x1b[0m", sysinfo, "\x1b[1;35mGoodbye!\x1b[0m"});
}

void WriteNetworkFiles(const std::string& root) {
  Text(root, "C:\\GT\\NODELIST.BBS",
       {"; Nodelist of the sample installation: address, then the system", "012/005 Small Net Board, Smalltown",
        "100/001 The NORDA Test Board, Springfield", "100/002 Second Local Board, Springfield",
        "200/005 Remote Board of Bob, Remoteville", "300/010 World Hub, Worldcity"});
  // Board lines give a level letter, a folder and a description; a line starting with "." opens a
  // group with its own level. Some lines stray from that form on purpose of variety: a leading
  // blank, an empty line, a "*" before the level, a ",0" after the folder. Tidying them up would
  // lose those cases.
  Text(root, "C:\\GT\\GTMDIR.BBS",
       {" Message board directory of the sample installation",
        "E C:\\GT\\MSG\\MAIN Main board: general chat {for} [everyone]",
        "",
        ".E Local boards",
        "*E C:\\GT\\MSG\\SYSOP,0 Comments to the sysop",
        "E C:\\GT\\MSG\\BIG Thousands of messages $&%[]{}~ with characters that are removed",
        "E C:\\GT\\MSG\\OLDBOARD A board that the door does not offer",
        "A C:\\GT\\MSG\\PRIVATE The sysop's own board",
        "E C:\\GT\\MSG\\HIGHBASE Messages near the top of the numbers, with a description longer than fits",
        ".A Hidden group",
        "A C:\\GT\\MSG\\SPECIAL Only for level A",
        ".C FidoNet",
        "C C:\\GT\\MSG\\FIDOCHAT FidoNet chat",
        "C C:\\GT\\MSG\\FIDONET FidoNet netmail",
        ".E International",
        "E C:\\GT\\MSG\\INTLCHAT International chat",
        "E C:\\GT\\MSG\\INTLMAIL International netmail",
        ".D EuroNet",
        "E C:\\GT\\MSG\\EUROCHAT European chat",
        "E C:\\GT\\MSG\\EURODEV European developers",
        "C C:\\GT\\MSG\\EUROGAME European games",
        "E C:\\GT\\MSG\\EUROSALE European market",
        "E C:\\GT\\MSG\\EUROMUSI European music",
        "E C:\\GT\\MSG\\EUROTRVL European travel",
        "E C:\\GT\\MSG\\EUROBOOK European books",
        "E C:\\GT\\MSG\\EUROSPRT European sports",
        ".B Hidden group: its open board counts in the group before it",
        "E C:\\GT\\MSG\\HUMOR Jokes and humor",
        ".E Hobbies",
        "E C:\\GT\\MSG\\CHATTER Idle chatter",
        "E C:\\GT\\MSG\\GAMES Games",
        "E C:\\GT\\MSG\\PROGRAMS Programming",
        "D C:\\GT\\MSG\\HARDWARE Hardware, for level D and above",
        "E C:\\GT\\MSG\\FORSALE For sale",
        "E C:\\GT\\MSG\\MUSIC Music",
        "E C:\\GT\\MSG\\MOVIES Movies",
        "E C:\\GT\\MSG\\BOOKS Books",
        "E C:\\GT\\MSG\\SPORTS Sports",
        "E C:\\GT\\MSG\\TRAVEL Travel"});
}

// Records stand in node order from 0, so a node's number is also its record's position. MakeSample
// calls this only for a host with several lines.
void WritePidFile(const std::string& root, const std::string& homeDir) {
  Bytes pid;
  for (unsigned node = 0; node < kPidNodes; ++node) {
    const Bytes rec = EncodePidRecord(node);
    pid.insert(pid.end(), rec.begin(), rec.end());
  }
  Binary(root, homeDir + "\\PID_FILE.BBS", pid);
}

void CopyHelpFile(const std::string& root, const std::string& homeDir, const MakeOptions& o) {
  const std::string source = o.helpFile.empty() ? GTHOST_DEFAULT_HELP_FILE : o.helpFile;
  std::optional<Bytes> help = ReadBytes(source);
  // This stops MakeSample near its end: the configuration, users, boards and file base are on disk
  // by then and stay there.
  if (!help) throw std::runtime_error("cannot read the help file " + source);
  Binary(root, homeDir + "\\NORDA.HLP", *help);
}

// The outside programs in C:\BIN: links to the build's stand-ins, or small
// placeholders that end with status 1 while the stand-ins are not built.
void WriteProgramFolder(const std::string& root, const MakeOptions& o) {
  static const char* const kPrograms[] = {"PKZIP.EXE", "PKUNZIP.EXE", "ARJ.EXE", "LHA.EXE", "DSZ.COM", "COMMAND.COM"};
  const std::string bin = HostPath(root, kBinDir);
  MakeFolders(bin);
  const std::string dosbin = o.dosbinDir.empty() ? JoinPath(ProgramFolder(), "dosbin") : o.dosbinDir;
  for (const char* name : kPrograms) {
    const std::string target = JoinPath(bin, name);
    unlink(target.c_str());
    const std::string standIn = HostPath(dosbin, name);
    struct stat st;
    if (stat(standIn.c_str(), &st) == 0 && S_ISREG(st.st_mode)) {
      // A relative target would be looked up from C:\BIN rather than from the current folder,
      // hence the absolute path.
      if (symlink(AbsolutePath(standIn).c_str(), target.c_str()) != 0)
        throw std::runtime_error("cannot link " + target);
      continue;
    }
    const std::string script = "#!/bin/sh\necho \"" + std::string(name) + ": placeholder, the stand-in is not built\" >&2\nexit 1\n";
    WriteBytes(target, Bytes(script.begin(), script.end()));
    // The script can only be started as a program once its execute bits are set.
    chmod(target.c_str(), 0755);
  }
}

// Inside single quotes the shell takes everything literally except the quote itself. That one
// closes the string, adds an escaped quote and opens it again: it's becomes 'it'\''s'.
std::string ShellQuote(const std::string& s) {
  std::string out = "'";
  for (char c : s) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return out + "'";
}

}  // namespace

// The order matters: MakeSample numbers users by position, so SAM SYSOP is 1 and JOHN DOE 2.
// Inserting a user in the middle renumbers those after it.
std::vector<HostUser> SampleUsers() {
  std::vector<HostUser> users(7);
  users[0] = {"SAM SYSOP", "", "Springfield, USA", "555-010-0100", 'A', 50, 0, 0, 0, 0, "SYSOP TAG1", 100, 0, 0, 0};
  users[1] = {"JOHN DOE", "", "Anytown, USA", "555-020-0200", 'C', 2, 1, 120, 3, 0, "JOHN TAG 2", 30, 120, 5, 2};
  users[2] = {"MARY MINOR", "", "Smallville", "555-030-0300", 'E', 0, 0, 0, 0, 0, "MARY TAG 3", 0, 0, 0, 0};
  users[3] = {"NANCY NETWORK", "", "Netville", "555-040-0400", 'C', 10, 4, 0, 0, 0, "NANCY TAG4", 0, 0, 0, 0};
  users[4] = {"PAT SPECIAL", "", "Specialtown", "555-050-0500", 'D', 0, 0, 0, 0, 0, "PAT TAG 5", 0, 0, 0, 0};
  users[5] = {"TWIN ACQ", "", "Twin City", "555-060-0600", 'C', 0, 0, 0, 0, 0, "TWIN TAG 6", 0, 0, 0, 0};
  users[6] = {"TWIN PAA", "", "Twin City", "555-070-0700", 'C', 0, 0, 0, 0, 0, "TWIN TAG 7", 0, 0, 0, 0};
  return users;
}

// The header record also serves as the template: every caller starts as a copy of it, and fields
// not set in the loop keep its values.
Bytes SampleDoorUsers(unsigned count) {
  static const char* const kFirst[] = {"ALICE", "BRUCE", "CAROL", "DAVID", "EMMA", "FRANK", "GRACE", "HENRY", "IRENE", "JACK"};
  static const char* const kLast[] = {"ADAMS", "BAKER", "CLARK", "DAVIS", "EVANS"};
  static const unsigned kSpeeds[] = {2400, 9600, 14400, 19200, 28800};
  DoorSettings s;
  s.marker = 0x1A;
  s.name = "revision5";
  s.lastCall = "11-0209:30";
  s.timeoutSeconds = 15;
  s.protocol = s.compression = 'Z';
  s.maxPacketKb = 512;
  s.maxPerConference = 100;
  s.maxPerPacket = 500;
  s.lastSpeed = 2400;
  // DOS packed date and time, date in the upper half: year since 1980 from bit 9, month from bit
  // 5, day; then hour from bit 11 and minute from bit 5. 2 November 1993, 09:30 gives 1B62h and
  // 4BC0h, the same moment as lastCall.
  s.lastScanTime = (((1993u - 1980u) << 9 | 11u << 5 | 2u) << 16) | (9u << 11 | 30u << 5);
  s.online = s.unattended = s.scanUploads = s.scanBulletins = s.newsMode = s.welcomeGoodbye = 1;
  Bytes file = EncodeSettings(s);
  for (unsigned i = 1; i <= count; ++i) {
    DoorSettings u = s;
    // The first name changes with each caller and the last name every ten: 1 is ALICE ADAMS, 11 is
    // ALICE BAKER. After 50 callers the names repeat.
    u.name = std::string(kFirst[(i - 1) % 10]) + " " + kLast[(i - 1) / 10 % 5];
    char when[16];
    // The form is month-day and then the time with no blank between, ten characters; caller 1 gets
    // "02-0201:07". Days stop at 28, so every month has them.
    std::snprintf(when, sizeof when, "%02u-%02u%02u:%02u", 1 + i % 12, 1 + i % 28, i % 24, (i * 7) % 60);
    u.lastCall = when;
    u.callCount = 1 + (i * 7) % 40;
    u.lastSpeed = kSpeeds[i % 5];
    u.kbDownloaded = 10 * i + 1;  // never 0: no record is free for a new caller
    u.messagesUploaded = i % 9;
    u.online = i % 20 == 5 ? 1 : 0;  // 5, 25 and 45 are in the door now
    if (i == 2) u.name = "JOHN  SMITH-JONES";  // two blanks, shown as one
    // These replace what the formulas gave caller 3, which were 22 calls, 19200 bps and 31 KB, and
    // therefore have to come after them.
    if (i == 3) {
      u.callCount = 1234;
      u.lastSpeed = 14400;
      u.kbDownloaded = 20480;
    }
    const Bytes rec = EncodeSettings(u);
    file.insert(file.end(), rec.begin(), rec.end());
  }
  return file;
}

std::string SampleHomeDir(const MakeOptions& options) { return options.singleLine ? kGtPath : kLinesDir; }

// The folders come first, then the users, because the boards need the users' record numbers.
// Errors thrown along the way leave the files written so far in place.
void MakeSample(const std::string& rootIn, const MakeOptions& o) {
  const std::string root = AbsolutePath(rootIn);
  MakeFolders(root);
  const std::string home = SampleHomeDir(o);
  for (const char* f : {"C:\\GT", "C:\\GT\\LOGS", "C:\\GT\\QWKOUT", "C:\\GT\\MSG"}) Folder(root, f);
  Folder(root, home);

  WriteConfiguration(root, o);
  std::vector<HostUser> users = SampleUsers();
  // A total of 7 or less, 0 included, adds nobody and drops nobody. The first generated name is
  // "CALLER 00008", its number being the user's record number.
  while (users.size() < o.users) {
    char name[24];
    std::snprintf(name, sizeof name, "CALLER %05zu", users.size() + 1);
    users.push_back({name, "", "Generated", "555-000-0000", 'E', 0, 0, 0, 0, 0, "", 0, 0, 0, 0});
  }
  WriteUsers(root, home, users);
  std::vector<UserRef> refs;
  // Numbers count from 1 in the order given to WriteUsers, so the list must not be sorted or
  // changed between the two.
  for (std::size_t i = 0; i < users.size(); ++i) refs.push_back({users[i].name, static_cast<std::uint32_t>(i + 1)});
  for (const BoardSpec& b : SampleBoards(o.boards)) WriteBoard(root, b, refs, o.textMode);

  WriteFileBase(root, home, o.tagList);
  WriteBulletins(root);
  WriteDisplayFiles(root);
  WriteNetworkFiles(root);
  Text(root, "C:\\GT\\LOGS\\GT.LOG", {"06-15 09:00   ; SYSTEM STARTED", "06-15 09:05   ; JOHN DOE LOGGED ON"});
  if (!o.singleLine) WritePidFile(root, home);
  CopyHelpFile(root, home, o);
  // For 0 the file is left out altogether, rather than written with a header alone.
  if (o.doorUsers > 0) Binary(root, home + "\\NORDA.CTL", SampleDoorUsers(o.doorUsers));
  WriteProgramFolder(root, o);
}

// PATH is for the host system and starts with the folder of C:\BIN, so the programs there are
// found before any of the same name elsewhere. COMSPEC stays a DOS path. The root is made absolute
// so that the settings hold from whatever folder the door is started in.
std::vector<std::pair<std::string, std::string>> DoorEnvironment(const std::string& rootIn) {
  const std::string root = AbsolutePath(rootIn);
  return {{"NORDA_DRIVE_C", root},
          {"GTPATH", kGtPath},
          {"PATH", HostPath(root, kBinDir) + ":/usr/local/bin:/usr/bin:/bin"},
          {"COMSPEC", std::string(kBinDir) + "\\COMMAND.COM"}};
}

std::string ExportLines(const std::string& root) {
  std::string out;
  // Quoting keeps the backslashes of DOS paths and any blanks in the root intact, as in export
  // COMSPEC='C:\BIN\COMMAND.COM'.
  for (const auto& [name, value] : DoorEnvironment(root)) out += "export " + name + "=" + ShellQuote(value) + "\n";
  return out;
}

std::string ProgramFolder() {
  char buf[4096];
  // readlink adds no closing NUL, so the string is built from the returned length. If the link
  // cannot be read, the current folder stands in for the program's.
  const ssize_t n = readlink("/proc/self/exe", buf, sizeof buf - 1);
  if (n <= 0) return ".";
  std::string path(buf, static_cast<std::size_t>(n));
  const std::size_t slash = path.rfind('/');
  return slash == std::string::npos ? "." : path.substr(0, slash);
}

}  // namespace gthost

// Tests of the host stand-in's writers: the name hash, the probe sequence, the
// record layouts, the packed message texts and the sample as a whole.
#include <arpa/inet.h>
#include <dirent.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <thread>
#include <map>
#include <set>
#include <sstream>

#include "tools/gthost/board_writer.h"
#include "tools/gthost/drop_file.h"
#include "tools/gthost/hash_index.h"
#include "tools/gthost/host_config.h"
#include "tools/gthost/host_files.h"
#include "tools/gthost/host_records.h"
#include "tools/gthost/host_users.h"
#include "tools/gthost/name_hash.h"
#include "tools/gthost/packet_report.h"
#include "tools/gthost/reports.h"
#include "tools/gthost/sample_install.h"

namespace gthost {
namespace {

std::vector<std::string>& MadeFolders() {
  static std::vector<std::string> folders;
  return folders;
}

// The samples are removed when the test program ends.
struct RemoveSamples : testing::Environment {
  void TearDown() override {
    for (const std::string& f : MadeFolders()) std::filesystem::remove_all(f);
  }
};
const testing::Environment* const kRemoveSamples = testing::AddGlobalTestEnvironment(new RemoveSamples);

std::string NewTempFolder() {
  std::string pattern = testing::TempDir() + "gthost_XXXXXX";
  char* made = mkdtemp(pattern.data());
  EXPECT_NE(made, nullptr);
  MadeFolders().push_back(pattern);
  return pattern;
}

// Every regular file under `folder`, by path relative to it.
void CollectFiles(const std::string& folder, const std::string& rel, std::map<std::string, Bytes>& out) {
  DIR* d = opendir(folder.c_str());
  ASSERT_NE(d, nullptr) << folder;
  while (dirent* e = readdir(d)) {
    const std::string name = e->d_name;
    if (name == "." || name == "..") continue;
    const std::string path = JoinPath(folder, name);
    struct stat st;
    lstat(path.c_str(), &st);
    if (S_ISDIR(st.st_mode)) CollectFiles(path, rel + name + "/", out);
    else if (S_ISREG(st.st_mode)) out[rel + name] = *ReadBytes(path);
  }
  closedir(d);
}

struct Sample {
  std::string root;
  MakeOptions options;
};

const Sample& SharedSample() {
  static Sample s = [] {
    Sample made;
    made.root = NewTempFolder();
    made.options.drop.start = "9:05";
    MakeSample(made.root, made.options);
    return made;
  }();
  return s;
}

Bytes FileOf(const std::string& dosPath) {
  std::optional<Bytes> b = ReadBytes(HostPath(SharedSample().root, dosPath));
  EXPECT_TRUE(b.has_value()) << dosPath;
  return b.value_or(Bytes{});
}

TEST(NameHash, CheckValueAndUpperCasing) {
  EXPECT_EQ(Crc16Xmodem("123456789"), 0x31C3);
  EXPECT_EQ(Crc16Xmodem(""), 0);
  EXPECT_EQ(HostNameHash("john doe"), HostNameHash("JOHN DOE"));
  EXPECT_EQ(HostNameHash("JOHN DOE"), 31371);
}

TEST(HashIndex, ProbeSequenceStartsAndSteps) {
  // 128 records: 127 slots. 50288 = 395 * 127 + 123; step (50288 div 256) mod 127 = 69.
  const std::vector<unsigned> seq = ProbeSequence(50288, 128);
  ASSERT_EQ(seq.size(), 127u);
  EXPECT_EQ(seq[0], 123u);
  EXPECT_EQ(seq[1], (123u + 69u) % 127u);
  // A hash below 256 steps by 1; an index of one record has no slot.
  EXPECT_EQ(ProbeSequence(5, 10), (std::vector<unsigned>{5, 6, 7, 8, 0, 1, 2, 3, 4}));
  EXPECT_TRUE(ProbeSequence(5, 1).empty());
}

TEST(HashIndex, CollidingNamesFollowTheProbeSequence) {
  const Sample& s = SharedSample();
  ASSERT_EQ(HostNameHash("TWIN ACQ"), HostNameHash("TWIN PAA"));
  const std::string home = SampleHomeDir(s.options);
  std::optional<FoundUser> first = FindHostUser(s.root, home, "TWIN ACQ");
  std::optional<FoundUser> second = FindHostUser(s.root, home, "twin paa");
  ASSERT_TRUE(first && second);
  const std::vector<unsigned> seq = ProbeSequence(HostNameHash("TWIN PAA"), kUserIndexRecords);
  EXPECT_EQ(first->slot, seq[0]);
  EXPECT_EQ(second->slot, seq[1]);
  EXPECT_EQ(second->user.name, "TWIN PAA");
  EXPECT_EQ(second->record, 7u);
  EXPECT_FALSE(FindHostUser(s.root, home, "NOBODY HERE"));

  // The file base holds a colliding pair of file names too.
  ASSERT_EQ(HostNameHash("ACQ.ZIP"), HostNameHash("PAA.ZIP"));
  const Bytes idx = FileOf(home + "\\FILES.IDX");
  const std::vector<unsigned> fseq = ProbeSequence(HostNameHash("PAA.ZIP"), IndexRecordCount(idx));
  EXPECT_EQ(ReadSlot(idx, fseq[0]).hash, HostNameHash("ACQ.ZIP"));
  EXPECT_EQ(ReadSlot(idx, fseq[1]).hash, HostNameHash("PAA.ZIP"));
}

TEST(HashIndex, MemberSearchSkipsPassSlotsAndReportsGoneOnes) {
  Bytes idx = MakeEmptyIndex(11);
  const unsigned h = 0x0307;  // 775 mod 10 = 5: first slot 5; step 3
  WriteSlot(idx, 5, IndexSlot{0, 1, h, 9});  // pass byte: search goes on
  WriteSlot(idx, 8, IndexSlot{1, 0, h, 4});  // gone entry of the same hash
  EXPECT_EQ(FindMemberSlot(idx, h), 8);
  EXPECT_EQ(InsertKey(idx, h, 2), 1);  // 5 and 8 are taken, (8 + 3) mod 10 = 1
}

TEST(Records, SizesOfTheSampleFiles) {
  const Sample& s = SharedSample();
  const std::string home = SampleHomeDir(s.options);
  const std::vector<std::pair<std::string, std::size_t>> cases = {
      {home + "\\USER.CTL", 8 * kUserRecordSize},
      {home + "\\USER.IDX", kUserIndexRecords * 6},
      {home + "\\PID_FILE.BBS", 5 * kPidRecordSize},
      {home + "\\FILES.CTL", 7 * kFileRecordSize},
      {"C:\\GT\\MSG\\MAIN\\MESSAGE.CTL", 31 * kMessageRecordSize},
      {"C:\\GT\\MSG\\MAIN\\USER_MSG.CTL", 7 * kUserMsgRecordSize},
      {"C:\\GT\\MSG\\MAIN\\USER_MSG.IDX", kBoardIndexRecords * 6},
      {"C:\\GT\\MSG\\BIG\\MESSAGE.CTL", 3001 * kMessageRecordSize},
      {"C:\\GT\\MSG\\EMPTY\\MESSAGE.CTL", 1 * kMessageRecordSize},
  };
  for (const auto& [path, size] : cases) {
    SCOPED_TRACE(path);
    EXPECT_EQ(FileOf(path).size(), size);
  }
  EXPECT_FALSE(FileExists(HostPath(s.root, "C:\\GT\\MSG\\CTLONLY\\USER_MSG.IDX")));
  EXPECT_TRUE(FileExists(HostPath(s.root, "C:\\GT\\MSG\\CTLONLY\\USER_MSG.CTL")));
}

TEST(Records, MessageHeaderFieldsAtTheirOffsets) {
  const Bytes ctl = FileOf("C:\\GT\\MSG\\HIGHBASE\\MESSAGE.CTL");
  EXPECT_EQ(Get16(ctl, 1), 65500u);  // base number in the control record
  const Bytes last(ctl.end() - 128, ctl.end());
  EXPECT_EQ(Get16(last, 1), 65535u);
  EXPECT_EQ(ctl.size() / 128 + 65500 - 1, 65535u);  // high message

  MessageHeader h;
  h.status = 1;
  h.number = 0x1234;
  h.from = "ABCDEFGHIJKLMNOPQRSTUVWXYZ12345";  // 31 characters: no NUL
  h.to = "\x15";
  h.date = " 6-15-94";
  h.time = " 9:05";
  h.netmailNet = 200;
  h.netmailNode = 5;
  h.privacy = 1;
  h.flags = 0x11;
  h.replyLink3 = 0xBEEF;
  h.replyTo = 7;
  const Bytes b = EncodeMessage(h);
  EXPECT_EQ(b[0], 1);
  EXPECT_EQ(b[1], 0x34);
  EXPECT_EQ(b[2], 0x12);
  EXPECT_EQ(b[33], '5');
  EXPECT_EQ(b[34], 0x15);
  EXPECT_EQ(b[35], 0);
  EXPECT_EQ(std::string(b.begin() + 96, b.begin() + 105), std::string(" 6-15-94\0", 9));
  EXPECT_EQ(Get16(b, 105), 200u);
  EXPECT_EQ(std::string(b.begin() + 107, b.begin() + 113), std::string(" 9:05\0", 6));
  EXPECT_EQ(Get16(b, 116), 5u);
  EXPECT_EQ(b[118], 1);
  EXPECT_EQ(b[119], 0x11);
  EXPECT_EQ(Get16(b, 124), 0xBEEFu);
  EXPECT_EQ(Get16(b, 126), 7u);
  EXPECT_EQ(DecodeMessage(b).from, h.from);
}

TEST(Records, MemberRecordsAndBoardIndexHeader) {
  const Bytes ctl = FileOf("C:\\GT\\MSG\\INTLCHAT\\USER_MSG.CTL");
  const Bytes idx = FileOf("C:\\GT\\MSG\\INTLCHAT\\USER_MSG.IDX");
  EXPECT_EQ(Get16(idx, kIndexHeaderLastRecord), 2u);
  const BoardMember john = DecodeMember(Bytes(ctl.begin() + 32, ctl.begin() + 48));  // JOHN DOE left the board
  EXPECT_EQ(john.free, 1u);
  EXPECT_EQ(john.userNumber, 2u);
  EXPECT_EQ(john.hash, HostNameHash("JOHN DOE"));
  const int slot = FindMemberSlot(idx, HostNameHash("JOHN DOE"));
  ASSERT_GE(slot, 0);
  EXPECT_EQ(ReadSlot(idx, static_cast<unsigned>(slot)).gone, 1u);
  EXPECT_EQ(ReadSlot(idx, static_cast<unsigned>(slot)).record, 2u);
}

TEST(Records, AddMemberReusesTheGoneSlot) {
  const std::string root = NewTempFolder();
  MakeOptions o;
  o.boards.bigBoardMessages = 20;
  MakeSample(root, o);
  const std::string board = "C:\\GT\\MSG\\INTLCHAT";
  EXPECT_EQ(AddMember(root, board, "JOHN DOE", 2, 4, false), 3u);
  const Bytes idx = *ReadBytes(HostPath(root, board + "\\USER_MSG.IDX"));
  const unsigned hash = HostNameHash("JOHN DOE");
  const IndexSlot slot = ReadSlot(idx, ProbeSequence(hash, kBoardIndexRecords)[0]);
  EXPECT_EQ(slot.gone, 0u);
  EXPECT_EQ(slot.record, 3u);
  EXPECT_EQ(Get16(idx, kIndexHeaderLastRecord), 3u);
  EXPECT_EQ(AddMember(root, board, "JOHN DOE", 2, 9, true), 3u);  // a member: record updated
  const Bytes ctlAfter = *ReadBytes(HostPath(root, board + "\\USER_MSG.CTL"));
  ASSERT_EQ(ctlAfter.size(), 4 * kUserMsgRecordSize);
  EXPECT_EQ(DecodeMember(Bytes(ctlAfter.begin() + 48, ctlAfter.end())).lastRead, 9u);
  // A board without user files gets both.
  EXPECT_EQ(AddMember(root, "C:\\GT\\MSG\\LOCALNET", "MARY MINOR", 3, 1, true), 1u);
  const Bytes ctl = *ReadBytes(HostPath(root, "C:\\GT\\MSG\\LOCALNET\\USER_MSG.CTL"));
  ASSERT_EQ(ctl.size(), 2 * kUserMsgRecordSize);
  EXPECT_EQ(DecodeMember(Bytes(ctl.begin() + 16, ctl.end())).pending, 1u);
}

TEST(PackedText, MarkersInSlotOrderWithGaps) {
  // MAIN messages 11..20 are file 00002; the text of 14 (slot 3) is missing.
  std::string text;
  for (std::uint8_t c : FileOf("C:\\GT\\MSG\\MAIN\\GTMSGS\\00002.MES")) text += static_cast<char>(c);
  std::size_t last = 0;
  for (int slot = 0; slot < 10; ++slot) {
    const std::string marker = std::string("\x18SOM") + static_cast<char>('0' + slot) + "\r\n";
    const std::size_t at = text.find(marker);
    if (slot == 3) {
      EXPECT_EQ(at, std::string::npos);
      continue;
    }
    ASSERT_NE(at, std::string::npos) << slot;
    EXPECT_TRUE(at == 0 || text.compare(at - 2, 2, "\r\n") == 0);
    EXPECT_GE(at, last);
    last = at;
  }
  EXPECT_EQ(text.rfind("\r\n"), text.size() - 2);

  // An empty text is its marker alone, followed by the next marker.
  std::string first;
  for (std::uint8_t c : FileOf("C:\\GT\\MSG\\MAIN\\GTMSGS\\00001.MES")) first += static_cast<char>(c);
  EXPECT_NE(first.find("\x18SOM8\r\n\x18SOM9\r\n"), std::string::npos);
  // Message 65535 is file 6554, slot 4; the ten missing texts of DAMAGED take their file with them.
  EXPECT_EQ(PackedTextName(65535), "GTMSGS\\06554.MES");
  EXPECT_EQ(PackedMarker(65535), "\x18SOM4");
  EXPECT_TRUE(FileExists(HostPath(SharedSample().root, "C:\\GT\\MSG\\HIGHBASE\\GTMSGS\\06554.MES")));
  EXPECT_FALSE(FileExists(HostPath(SharedSample().root, "C:\\GT\\MSG\\DAMAGED\\GTMSGS\\00001.MES")));
  EXPECT_FALSE(FileExists(HostPath(SharedSample().root, "C:\\GT\\MSG\\DAMAGED\\GTMSGS\\00005.MSG")));
  EXPECT_TRUE(FileExists(HostPath(SharedSample().root, "C:\\GT\\MSG\\DAMAGED\\GTMSGS\\00011.MSG")));
}

TEST(Configuration, ConferenceLinesReadBackWithTheirColumns) {
  const Sample& s = SharedSample();
  for (const std::string& line : ReadLines(HostPath(s.root, "C:\\GT\\NORDA.CNF"))) {
    if (line.size() < 24 || line[2] == '=' || line[0] == ';' || line[0] == '-') continue;
    SCOPED_TRACE(line);
    EXPECT_EQ(line[4], '|');
    EXPECT_EQ(line[8], '|');
    EXPECT_EQ(line[21], '|');
    EXPECT_NE(line.back(), ' ');
  }
  std::map<unsigned, ConferenceLine> byNumber;
  for (const ConferenceLine& c : ReadConferences(s.root)) byNumber[c.number] = c;
  EXPECT_EQ(byNumber.at(11).net, "FN");
  EXPECT_EQ(byNumber.at(11).folder, "C:\\GT\\MSG\\FIDONET");
  EXPECT_EQ(byNumber.at(11).flags, "N");
  EXPECT_EQ(byNumber.at(509).name, "LASTCONF");
  const GtConfig cfg = ReadGtConfig(s.root);
  EXPECT_EQ(cfg.keys.size(), 12u);  // the eleven keys and one the door ignores
  EXPECT_EQ(cfg.homeDir, "C:\\GT\\LINES");
  EXPECT_EQ(cfg.keys.at("MP"), byNumber.at(0).folder);
  EXPECT_EQ(cfg.keys.at("SM"), byNumber.at(1).folder);
}

TEST(DropFile, LineAndTimeBankItem) {
  DropFileOptions d;
  d.start = "9:05";
  EXPECT_EQ(DropFileLine(d), "1 JOHN DOE ZZ LOCAL ANSI 1 60 90 9:05");
  DropFileOptions remote = RemoteCaller();
  remote.start = "23:59";
  EXPECT_EQ(DropFileLine(remote), "1 JOHN DOE ZZ 38400,14400 ANSI 1 60 90 23:59");
  d.name = "SYSOP";
  d.speed = "LOCAL";
  d.ansi = false;
  d.flags = "SY" + TimeBankItem(1, 2, 3, 4, 50, 60);
  const std::string item = TimeBankItem(1, 2, 3, 4, 50, 60);
  ASSERT_EQ(item.size(), 31u);
  EXPECT_EQ(item.substr(9, 2), "01");
  EXPECT_EQ(item.substr(12, 2), "02");
  EXPECT_EQ(item.substr(15, 2), "03");
  EXPECT_EQ(item.substr(18, 2), "04");
  EXPECT_EQ(item[23], ':');
  EXPECT_EQ(item.substr(24, 3), "050");
  EXPECT_EQ(item.substr(28, 3), "060");
  EXPECT_EQ(DropFileLine(d), "1 SYSOP ; SY" + item + " LOCAL TTY 1 60 90 9:05");
}

TEST(Sample, SameOptionsWriteTheSameFiles) {
  const Sample& s = SharedSample();
  const std::string again = NewTempFolder();
  MakeSample(again, s.options);
  std::map<std::string, Bytes> a, b;
  CollectFiles(s.root, "", a);
  CollectFiles(again, "", b);
  ASSERT_GT(a.size(), 3000u);
  EXPECT_TRUE(a == b);
  struct stat st;
  ASSERT_EQ(stat(HostPath(again, "C:\\GT\\BULLETIN\\7").c_str(), &st), 0);
  const time_t newTime = st.st_mtime;
  ASSERT_EQ(stat(HostPath(again, "C:\\GT\\BULLETIN\\1").c_str(), &st), 0);
  EXPECT_LT(st.st_mtime, newTime);
}

TEST(Sample, SingleLineKeepsControlFilesInTheGtFolder) {
  const std::string root = NewTempFolder();
  MakeOptions o;
  o.singleLine = true;
  o.textMode = TextMode::PerMessage;
  o.boards.bigBoardMessages = 20;
  MakeSample(root, o);
  EXPECT_EQ(ReadGtConfig(root).keys.count("LR"), 0u);
  EXPECT_TRUE(FindHostUser(root, "C:\\GT", "JOHN DOE"));
  EXPECT_TRUE(FileExists(HostPath(root, "C:\\GT\\NORDA.HLP")));
  EXPECT_FALSE(FileExists(HostPath(root, "C:\\GT\\PID_FILE.BBS")));
  EXPECT_FALSE(FileExists(HostPath(root, "C:\\GT\\MSG\\MAIN\\GTMSGS\\00001.MES")));
  EXPECT_TRUE(FileExists(HostPath(root, "C:\\GT\\MSG\\MAIN\\GTMSGS\\00001.MSG")));
  for (const char* program : {"PKZIP.EXE", "PKUNZIP.EXE", "ARJ.EXE", "LHA.EXE", "DSZ.COM", "COMMAND.COM"})
    EXPECT_EQ(access(HostPath(root, std::string("C:\\BIN\\") + program).c_str(), X_OK), 0) << program;
}

// What the menus and the posting of replies read: the conference list of a
// level-C caller past 30 over four networks, one of them without a netmail
// conference, and a board directory of more than one page for him.
TEST(Sample, ConferencesNetworksAndBoardDirectoryAgree) {
  const Sample& s = SharedSample();
  std::set<std::string> folders, netmailNets, nets;
  unsigned keptForLevelC = 0;
  for (const ConferenceLine& c : ReadConferences(s.root)) {
    SCOPED_TRACE(c.folder);
    EXPECT_TRUE(FileExists(HostPath(s.root, c.folder + "\\MESSAGE.CTL")));
    folders.insert(c.folder);
    nets.insert(c.net);
    if (c.flags.find('N') != std::string::npos) netmailNets.insert(c.net);
    if (c.level >= 'C' && c.flags.find('A') == std::string::npos) ++keptForLevelC;
  }
  EXPECT_GT(keptForLevelC, 30u);
  EXPECT_EQ(nets, (std::set<std::string>{"LO", "FN", "IN", "EU"}));
  EXPECT_EQ(netmailNets, (std::set<std::string>{"LO", "FN", "IN"}));

  // GTMDIR.BBS: boards shown to a level-C caller, and which of them no conference offers.
  unsigned shown = 0;
  std::set<std::string> notOffered;
  for (const std::string& line : ReadLines(HostPath(s.root, "C:\\GT\\GTMDIR.BBS"))) {
    if (line.empty() || line[0] == ' ' || line[0] == '.') continue;
    const std::string board = line[0] == '*' ? line.substr(1) : line;
    if (board[0] < 'C') continue;
    ++shown;
    std::string folder = board.substr(2, board.find(' ', 2) - 2);
    folder = folder.substr(0, folder.find(','));
    if (!folders.count(folder)) notOffered.insert(folder);
  }
  EXPECT_GT(shown, 21u);  // more than the first page holds
  EXPECT_EQ(notOffered, (std::set<std::string>{"C:\\GT\\MSG\\OLDBOARD"}));

  const std::string other = NewTempFolder();
  MakeOptions o;
  o.defaultNet = "ZZ";
  o.boards.bigBoardMessages = 20;
  MakeSample(other, o);
  const std::vector<std::string> cnf = ReadLines(HostPath(other, "C:\\GT\\NORDA.CNF"));
  EXPECT_EQ(std::count_if(cnf.begin(), cnf.end(), [](const std::string& l) { return l.rfind("DN=ZZ ", 0) == 0; }), 1);
}

// A big host: the generated conferences take the free numbers, each with its
// board, JOHN DOE belongs to every one of them, and every one of many users
// is found through a USER.IDX grown to hold them.
TEST(Sample, ManyConferencesAndUsers) {
  const std::string root = NewTempFolder();
  MakeOptions o;
  o.boards.bigBoardMessages = 20;
  o.boards.conferences = 500;
  o.users = 10000;
  MakeSample(root, o);
  for (unsigned user = 8; user <= o.users; user += user < 9990 ? 97 : 1) {
    char name[16];
    std::snprintf(name, sizeof name, "CALLER %05u", user);
    std::optional<FoundUser> found = FindHostUser(root, kLinesDir, name);
    ASSERT_TRUE(found) << name;
    EXPECT_EQ(found->record, user);
  }
  EXPECT_TRUE(FindHostUser(root, kLinesDir, "JOHN DOE"));
  std::vector<ConferenceLine> conferences = ReadConferences(root);
  ASSERT_EQ(conferences.size(), 500u);
  std::set<unsigned> numbers;
  for (const ConferenceLine& c : conferences) {
    EXPECT_TRUE(numbers.insert(c.number).second) << c.number;
    EXPECT_TRUE(FileExists(HostPath(root, c.folder + "\\MESSAGE.CTL"))) << c.folder;
  }
  std::ostringstream caller;
  ASSERT_TRUE(PrintCaller(root, "JOHN DOE", caller));
  const std::string report = caller.str();
  for (const ConferenceLine& c : conferences) {
    if (c.name.rfind("GEN", 0) != 0) continue;
    EXPECT_NE(report.find(" " + c.folder + ": member"), std::string::npos) << c.folder;
  }
  o.boards.conferences = 1001;
  EXPECT_THROW(MakeSample(NewTempFolder(), o), std::runtime_error);
}

TEST(Sample, DoorUsersFillSeveralPagesAndLeaveNoRecordFree) {
  const Bytes ctl = SampleDoorUsers(50);
  ASSERT_EQ(ctl.size(), 51 * kSettingsRecordSize);
  auto record = [&](std::size_t r) {
    return DecodeSettings(Bytes(ctl.begin() + r * kSettingsRecordSize, ctl.begin() + (r + 1) * kSettingsRecordSize));
  };
  EXPECT_EQ(record(0).name, "revision5");
  std::set<std::string> names;
  unsigned online = 0;
  for (std::size_t r = 1; r <= 50; ++r) {
    const DoorSettings u = record(r);
    SCOPED_TRACE(u.name);
    EXPECT_EQ(u.marker, 0x1Au);
    EXPECT_EQ(u.lastCall.size(), 10u);
    EXPECT_FALSE(u.online == 0 && u.kbDownloaded == 0);  // a free record would go to the next new caller
    EXPECT_EQ(u.scanFlagBits, Bytes(128, 0xFF));
    names.insert(u.name);
    online += u.online;
  }
  EXPECT_EQ(names.size(), 50u);
  EXPECT_EQ(online, 3u);
  EXPECT_EQ(record(2).name, "JOHN  SMITH-JONES");
  EXPECT_EQ(record(3).callCount, 1234u);
  EXPECT_EQ(record(3).kbDownloaded, 20480u);
}

// The board report shows a text as stored: a lone LF inside its line, and a
// last line without its CR LF.
TEST(BoardReport, TextsByteForByteAndHeaderBytes) {
  const std::string root = NewTempFolder();
  BoardSpec b;
  b.folder = "C:\\GT\\MSG\\TEST";
  BoardMessage m;
  m.header.from = "A";
  m.header.to = "B";
  m.header.subject = "S";
  m.text = {"one"};
  b.messages = {m, m};
  WriteBoard(root, b, {}, TextMode::Both);
  AppendBytes(HostPath(root, "C:\\GT\\MSG\\TEST\\GTMSGS\\00001.MES"), Bytes{'l', 'f', '\n', 'x'});
  std::ostringstream out;
  BoardView v;
  v.headerBytes = true;
  ASSERT_TRUE(PrintBoard(root, "C:\\GT\\MSG\\TEST", v, out));
  const std::string text = out.str();
  EXPECT_NE(text.find("message 1\n"), std::string::npos);
  EXPECT_NE(text.find("  text: GTMSGS\\00001.MES, 1 lines\n  | one\nmessage 2\n"), std::string::npos) << text;
  EXPECT_NE(text.find("  | one\n  | lf<0Ah>x\n  text end: no CR LF after the last line\n"), std::string::npos) << text;
  EXPECT_NE(text.find("  bytes   0: 00 01 00 41 00"), std::string::npos) << text;
  EXPECT_NE(text.find("  bytes 112: 00 00 00 00"), std::string::npos) << text;
  v.text = TextView::PerMessage;
  std::ostringstream msg;
  ASSERT_TRUE(PrintBoard(root, "C:\\GT\\MSG\\TEST", v, msg));
  EXPECT_EQ(msg.str().find("text end"), std::string::npos);
}

// A QWK header block as readers and doors write it.
std::string QwkBlock(char status, const std::string& number, const std::string& from, const std::string& subject,
                     unsigned blocks, unsigned conference) {
  auto pad = [](std::string s, std::size_t n) { return (s + std::string(n, ' ')).substr(0, n); };
  std::string b = std::string(1, status) + pad(number, 7) + "06-15-94" + "14:30" + pad("ALL", 25) + pad(from, 25) +
                  pad(subject, 25) + std::string(12, ' ') + pad("", 8) + pad(std::to_string(blocks), 6) + "\xE1";
  b += static_cast<char>(conference & 0xFF);
  b += static_cast<char>(conference >> 8);
  return b + std::string(3, ' ');
}

std::string TextBlocks(unsigned n) { return std::string(n * 128, ' '); }

// The packet listing reads the files themselves: message counts by
// conference, headers, and what follows the last message; a zip is unpacked
// with the system's unzip, a reply packet's conference is its number field.
TEST(PacketReport, ListsConferencesHeadersAndTheRestOfTheFile) {
  const std::string folder = NewTempFolder();
  const std::string dat = std::string(128, 'Q') + QwkBlock(' ', "7", "SAM SYSOP", "First", 2, 300) + TextBlocks(1) +
                          QwkBlock('*', "9", "MARY MINOR", "Second", 3, 0) + TextBlocks(2) +
                          QwkBlock('-', "12", "NANCY", "Third", 2, 300) + TextBlocks(1) + TextBlocks(4);
  WriteBytes(JoinPath(folder, "MESSAGES.DAT"), Bytes(dat.begin(), dat.end()));
  WriteLines(JoinPath(folder, "CONTROL.DAT"), {"A Board", "City", "Phone", "Sysop", "00000,TESTID", "date",
                                               "JOHN DOE", "", "0", "3", "1", "0", "MAIN", "300", "CONF300"});
  WriteBytes(JoinPath(folder, "NETFLAGS.DAT"), Bytes(4 * 128, 0));
  const std::string zip = JoinPath(NewTempFolder(), "TESTID.QWK");
  ASSERT_EQ(std::system(("cd " + folder + " && zip -qj " + zip + " MESSAGES.DAT CONTROL.DAT NETFLAGS.DAT").c_str()), 0);
  for (const std::string& packet : {folder, zip}) {
    SCOPED_TRACE(packet);
    std::ostringstream out;
    ASSERT_TRUE(PrintPacket(packet, PacketView{1}, out));
    EXPECT_EQ(out.str().substr(out.str().find("files:")),
              "files: CONTROL.DAT MESSAGES.DAT NETFLAGS.DAT\n"
              "bbs: A Board, BBS ID TESTID\n"
              "caller: JOHN DOE\n"
              "conference 0 MAIN: 1 message\n"
              "  #9 [*] 06-15-94 14:30 MARY MINOR -> ALL: Second\n"
              "conference 300 CONF300: 2 messages\n"
              "  #7 [ ] 06-15-94 14:30 SAM SYSOP -> ALL: First\n"
              "total: 3 messages in 2 conferences\n"
              "after the last message: 512 bytes (the net-status blocks)\n");
  }

  // A reply packet: the number field holds the conference, right-aligned.
  const std::string reply = NewTempFolder();
  const std::string msg = std::string("TESTID") + std::string(122, ' ') +
                          QwkBlock(' ', "    300", "JOHN DOE", "Re: First", 2, 0) + TextBlocks(1) +
                          QwkBlock(' ', "x", "JOHN DOE", "Bad number", 2, 0) + TextBlocks(1);
  WriteBytes(JoinPath(reply, "TESTID.MSG"), Bytes(msg.begin(), msg.end()));
  std::ostringstream out;
  ASSERT_TRUE(PrintPacket(reply, PacketView{}, out));
  EXPECT_NE(out.str().find("bbs id: TESTID\nconference 300: 1 message\n  [ ] 06-15-94 14:30 JOHN DOE -> ALL: Re: First\n"
                           "total: 1 message in 1 conference\nafter the last message: 256 bytes that are no message\n"),
            std::string::npos)
      << out.str();

  std::ostringstream none;
  EXPECT_FALSE(PrintPacket(JoinPath(reply, "TESTID.MSG"), PacketView{}, none));  // not a zip
  EXPECT_NE(none.str().find("cannot unpack"), std::string::npos);
}

// An executable script in the folder.
std::string WriteScript(const std::string& folder, const std::string& name, const std::string& script) {
  const std::string path = JoinPath(folder, name);
  WriteBytes(path, Bytes(script.begin(), script.end()));
  chmod(path.c_str(), 0755);
  return path;
}

// A sample with a small BIG board, for the tests of a call.
std::string NewCallSample() {
  const std::string root = NewTempFolder();
  MakeOptions o;
  o.boards.bigBoardMessages = 20;
  MakeSample(root, o);
  return root;
}

// A stand-in door: greets on its line, answers the first line it reads, and
// ends with status 7, so the call's plumbing can be checked without the door.
std::string WriteEchoDoor(const std::string& folder) {
  return WriteScript(folder, "echodoor.sh",
      "#!/bin/bash\n"
      "env | grep -E '^(NORDA_COM1|GTPATH|NORDA_DRIVE_C)=' | sort > \"$NORDA_DRIVE_C/door.env\"\n"
      "echo \"$*\" >> \"$NORDA_DRIVE_C/door.env\"\n"
      "line=$NORDA_COM1\n"
      "if [[ $line == fd:* ]]; then exec 5<&${line#fd:} 6>&${line#fd:}; else exec 5<\"$line\" 6>\"$line\"; fi\n"
      "printf 'READY\\r\\n' >&6\n"
      "read -r -t 10 answer <&5\n"
      "printf 'GOT %s\\r\\n' \"$answer\" >&6\n"
      "printf '12-20 13:00  echo door ran\\r\\n' >> \"$NORDA_DRIVE_C/GT/LOGS/NORDA1.LOG\"\n"
      "exit 7\n");
}

std::string Slurp(const std::string& path) {
  std::optional<Bytes> b = ReadBytes(path);
  return b ? std::string(b->begin(), b->end()) : std::string();
}

std::string GthostProgram() { return JoinPath(ProgramFolder(), "gthost"); }

TEST(Call, PtyLineJoinsThisSideAndEndsWithTheDoorsCode) {
  const std::string root = NewCallSample();
  const std::string door = WriteEchoDoor(root);
  const std::string out = JoinPath(root, "line.out"), err = JoinPath(root, "line.err");
  const std::string cmd = "printf 'hello door\\n' | timeout 20 " + GthostProgram() + " call " + root +
                          " --start 9:05 --door " + door + " > " + out + " 2> " + err;
  const int status = std::system(cmd.c_str());
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 7);
  EXPECT_EQ(Slurp(out), "READY\r\nGOT hello door\r\n");
  EXPECT_EQ(Slurp(err), "gthost: the door ended with exit code 7\ngthost: new lines of NORDA1.LOG:\n"
                        "  12-20 13:00  echo door ran\n");
  const std::string env = Slurp(JoinPath(root, "door.env"));
  EXPECT_NE(env.find("NORDA_COM1=/dev/pts/"), std::string::npos) << env;
  EXPECT_NE(env.find("GTPATH=C:\\GT\n"), std::string::npos) << env;
  EXPECT_NE(env.find("\n- C:\n"), std::string::npos) << env;
  EXPECT_EQ(Slurp(HostPath(root, "C:\\GT\\GTUSER.BBS")), "1 JOHN DOE ZZ 38400,14400 ANSI 1 60 90 9:05\r\n");
}

// The door drops DTR on its pty (output speed B0) and goes on working: the
// call ends there, and what the door writes afterwards reaches nobody.
TEST(Call, PtyCallEndsWhenTheDoorHangsUp) {
  const std::string root = NewTempFolder();
  MakeOptions o;
  o.boards.bigBoardMessages = 20;
  MakeSample(root, o);
  const std::string door = JoinPath(root, "hangupdoor.sh");
  const std::string script =
      "#!/bin/bash\n"
      "exec 6>\"$NORDA_COM1\" 2>/dev/null\n"
      "printf 'BYE\\r\\n' >&6\n"
      "sleep 0.2\n"
      "stty -F \"$NORDA_COM1\" 0\n"
      "sleep 1\n"
      "printf 'LATE\\r\\n' >&6\n"
      "exit 3\n";
  WriteBytes(door, Bytes(script.begin(), script.end()));
  chmod(door.c_str(), 0755);
  const std::string out = JoinPath(root, "line.out"), err = JoinPath(root, "line.err");
  const std::string cmd = "sleep 5 | timeout 20 " + GthostProgram() + " call " + root + " --door " + door + " > " +
                          out + " 2> " + err;
  const int status = std::system(cmd.c_str());
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 3);
  EXPECT_EQ(Slurp(out), "BYE\r\n");
  EXPECT_EQ(Slurp(err), "gthost: the door hung up\ngthost: the door ended with exit code 3\n");
}

// gthost call --tcp 0 with `args`, in the background, its standard error in
// root/call.err; `port` is where it listens (0 when it never said).
struct TcpCall {
  pid_t pid = -1;
  unsigned port = 0;
  std::string err;
};

TcpCall StartTcpCall(const std::string& root, const std::vector<std::string>& args) {
  TcpCall call;
  call.err = JoinPath(root, "call.err");
  std::vector<std::string> all = {"gthost", "call", root, "--tcp", "0"};
  all.insert(all.end(), args.begin(), args.end());
  call.pid = fork();
  if (call.pid == 0) {
    freopen(call.err.c_str(), "w", stderr);
    std::vector<char*> argv;
    for (std::string& a : all) argv.push_back(a.data());
    argv.push_back(nullptr);
    execv(GthostProgram().c_str(), argv.data());
    _exit(127);
  }
  for (int i = 0; i < 1200 && call.port == 0; ++i) {  // a minute, for a stuck start only
    const std::string text = Slurp(call.err);
    const std::size_t at = text.find("127.0.0.1:");
    if (at != std::string::npos && text.find('\n', at) != std::string::npos) call.port = std::atoi(text.c_str() + at + 10);
    else std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  return call;
}

int ConnectTo(unsigned port) {
  const int s = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_port = htons(static_cast<std::uint16_t>(port));
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  EXPECT_EQ(connect(s, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
  return s;
}

int ExitOf(const TcpCall& call) {
  int status = 0;
  waitpid(call.pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST(Call, TcpLineIsPassedAsADescriptorOnItsOwnNode) {
  const std::string root = NewCallSample();
  const std::string door = WriteEchoDoor(root);
  const TcpCall call = StartTcpCall(root, {"--raw", "--node", "3", "--name", "MARY MINOR", "--door", door, "--", "-O", "D:"});
  ASSERT_NE(call.port, 0u);
  const int s = ConnectTo(call.port);
  ASSERT_EQ(write(s, "over tcp\n", 9), 9);
  std::string got;
  char buf[256];
  ssize_t n;
  while ((n = read(s, buf, sizeof buf)) > 0) got.append(buf, static_cast<std::size_t>(n));
  close(s);
  EXPECT_EQ(ExitOf(call), 7);
  EXPECT_EQ(got, "READY\r\nGOT over tcp\r\n");
  const std::string env = Slurp(JoinPath(root, "door.env"));
  EXPECT_NE(env.find("NORDA_COM1=fd:3"), std::string::npos) << env;
  EXPECT_NE(env.find("GTPATH=C:\\GT\\NODE3"), std::string::npos) << env;
  EXPECT_NE(env.find("\n-O D:\n"), std::string::npos) << env;
  EXPECT_EQ(ReadGtConfig(root, "C:\\GT\\NODE3").node, 3u);
  EXPECT_EQ(Slurp(HostPath(root, "C:\\GT\\NODE3\\GTUSER.BBS")).rfind("1 MARY MINOR ZZ ", 0), 0u);
  EXPECT_TRUE(FileExists(HostPath(root, "C:\\GT\\NODE3\\NORDA.CNF")));
}

// A door that waits for the caller's first byte, answers with a lone CR, a
// CR LF and an FFh, keeps everything else the caller sends in got.bin, logs
// a line and ends with 7.
std::string WriteByteDoor(const std::string& folder) {
  return WriteScript(folder, "bytedoor.sh",
      "#!/bin/bash\n"
      "line=${NORDA_COM1#fd:}\n"
      "dd bs=1 count=1 status=none <&$line > /dev/null\n"
      "printf 'x\\ry\\r\\n\\377z' >&$line\n"
      "cat <&$line > \"$NORDA_DRIVE_C/got.bin\"\n"
      "printf '12-20 13:00  test door ran\\r\\n' >> \"$NORDA_DRIVE_C/GT/LOGS/NORDA1.LOG\"\n"
      "exit 7\n");
}

// The data of a telnet stream (IAC IAC is one FFh) and its commands.
struct TelnetStream {
  std::string data;
  std::vector<std::string> commands;  // each IAC WILL/WONT/DO/DONT option, 3 bytes
};

TelnetStream ParseTelnet(const std::string& raw) {
  TelnetStream t;
  for (std::size_t i = 0; i < raw.size(); ++i) {
    if (raw[i] != '\xFF') {
      t.data += raw[i];
    } else if (i + 1 < raw.size() && raw[i + 1] == '\xFF') {
      t.data += '\xFF';
      ++i;
    } else if (i + 2 < raw.size()) {
      t.commands.push_back(raw.substr(i, 3));
      i += 2;
    }
  }
  return t;
}

// The caller's telnet: binary mode taken up or not, every byte the telnet
// rules touch both ways; an option this side does not know is refused.
TEST(Call, TelnetLineCarriesCleanBytesBothWays) {
  const std::string iac = "\xFF", will = "\xFB", wont = "\xFC", doo = "\xFD", dont = "\xFE";
  const std::string binary(1, '\0'), echo = "\x01", sga = "\x03", ttype = "\x18";
  const struct {
    const char* name;
    std::string answers;  // the caller's negotiation before its first byte
    std::string toCaller, toDoor;
  } cases[] = {
      {"plain caller", iac + will + ttype, std::string("x\r\0y\r\n\xFFz", 8), "ab\rcd\ref\xFFg"},
      {"binary caller", iac + doo + binary + iac + will + binary + iac + will + ttype, "x\ry\r\n\xFFz",
       std::string("ab\r\0cd\r\nef\xFFg", 12)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string root = NewCallSample();
    const TcpCall call = StartTcpCall(root, {"--door", WriteByteDoor(root)});
    ASSERT_NE(call.port, 0u);
    const int s = ConnectTo(call.port);
    const std::string first = c.answers + "S";
    ASSERT_EQ(write(s, first.data(), first.size()), static_cast<ssize_t>(first.size()));
    std::string raw;
    char buf[256];
    for (int i = 0; i < 100 && ParseTelnet(raw).data.find('z') == std::string::npos; ++i) {
      pollfd p{s, POLLIN, 0};
      if (poll(&p, 1, 50) > 0) {
        const ssize_t n = read(s, buf, sizeof buf);
        if (n <= 0) break;
        raw.append(buf, static_cast<std::size_t>(n));
      }
    }
    const std::string rest = std::string("ab\r\0cd\r\nef", 10) + iac + iac + "g";
    ASSERT_EQ(write(s, rest.data(), rest.size()), static_cast<ssize_t>(rest.size()));
    close(s);  // the caller leaves: the door's line drops and its cat ends
    EXPECT_EQ(ExitOf(call), 7);
    const TelnetStream t = ParseTelnet(raw);
    EXPECT_EQ(t.data, c.toCaller);
    for (const std::string& offer : {iac + will + binary, iac + doo + binary, iac + will + sga, iac + doo + sga,
                                     iac + will + echo, iac + dont + ttype})
      EXPECT_NE(std::find(t.commands.begin(), t.commands.end(), offer), t.commands.end()) << Visible(offer);
    EXPECT_EQ(Slurp(HostPath(root, "C:\\got.bin")), c.toDoor);
    const std::string err = Slurp(call.err);
    EXPECT_NE(err.find("gthost: the door ended with exit code 7\ngthost: new lines of NORDA1.LOG:\n"
                       "  12-20 13:00  test door ran\n"),
              std::string::npos)
        << err;
  }
}

// Debian's telnet program as the caller. Its input is a pipe, so it sends the
// CR of a terminal's Enter key as it is once binary mode holds (and as CR NUL
// or CR LF before): the door gets CR either way.
TEST(Call, TelnetProgramIsACaller) {
  const std::string root = NewCallSample();
  const TcpCall call = StartTcpCall(root, {"--door", WriteByteDoor(root)});
  ASSERT_NE(call.port, 0u);
  const std::string out = JoinPath(root, "telnet.out");
  const std::string cmd = "(sleep 0.5; printf 'Shello\\rsecond line\\r'; sleep 1) | timeout 10 telnet 127.0.0.1 " +
                          std::to_string(call.port) + " > " + out + " 2>&1";
  std::system(cmd.c_str());
  EXPECT_EQ(ExitOf(call), 7);
  EXPECT_EQ(Slurp(HostPath(root, "C:\\got.bin")), "hello\rsecond line\r");
  EXPECT_NE(Slurp(out).find("Connected to 127.0.0.1."), std::string::npos) << Slurp(out);
}

// ZMODEM (lrzsz) through Debian's telnet program in 8-bit mode, both ways:
// the relay's escaping keeps a random file whole, FFh bytes included.
TEST(Call, ZmodemPassesThroughATelnetProgram) {
  const struct {
    const char* name;
    const char* door;    // runs on the door's line in C:
    const char* caller;  // runs with the telnet program as its line, in C:\RECV
  } cases[] = {
      {"door sends", "sz -b PACKET.QWK", "rz -b"},
      // The telnet program writes "Connected to ..." to the same output, and
      // its "C" reads to a sender as a YMODEM receiver's request: the caller's
      // sz starts once that text is past and asks the door's rz to begin.
      // The caller stays on the line a while after sz ends, as a caller
      // does: hanging up at once can cut the door's rz off before its last
      // reply, which then dies writing to a line that is gone.
      {"caller sends", "cd RECV && rz -b", "{ timeout 1 cat > /dev/null; sz -b ../PACKET.QWK; sleep 2; }"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string root = NewCallSample();
    Bytes packet(70000);
    std::uint32_t seed = 7;
    for (std::uint8_t& b : packet) b = static_cast<std::uint8_t>((seed = seed * 1103515245 + 12345) >> 16);
    WriteBytes(JoinPath(root, "PACKET.QWK"), packet);
    MakeFolders(JoinPath(root, "RECV"));
    const std::string door = WriteScript(root, "zdoor.sh",
                                         "#!/bin/bash\nline=${NORDA_COM1#fd:}\ncd \"$NORDA_DRIVE_C\"\n" +
                                             std::string(c.door) + " <&$line >&$line 2>/dev/null\nexit $?\n");
    const TcpCall call = StartTcpCall(root, {"--door", door});
    ASSERT_NE(call.port, 0u);
    const std::string caller = WriteScript(
        root, "zcaller.sh",
        "#!/bin/bash\ncd \"$1/RECV\"\ncoproc LINE { " + std::string(c.caller) +
            " 2>/dev/null; }\ntimeout 60 telnet -8 -E 127.0.0.1 \"$2\" <&${LINE[0]} >&${LINE[1]} 2>/dev/null\nwait $LINE_PID\n");
    const int status = std::system((caller + " " + root + " " + std::to_string(call.port)).c_str());
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    EXPECT_EQ(ExitOf(call), 0);
    EXPECT_TRUE(ReadBytes(JoinPath(root, "RECV/PACKET.QWK")) == packet);
  }
}

// What a run of gthost printed and how it ended.
struct CommandRun {
  int exitCode = -1;
  std::string out, err;
};

CommandRun RunGthost(const std::string& folder, const std::string& args) {
  const std::string out = JoinPath(folder, "cmd.out"), err = JoinPath(folder, "cmd.err");
  const int status = std::system((GthostProgram() + " " + args + " > " + out + " 2> " + err).c_str());
  return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, Slurp(out), Slurp(err)};
}

// The sysop's commands, as a new sysop tries them: help on standard output,
// the overviews of users and boards, and the settings with their dates.
TEST(Commands, PrintWhatTheSysopAsksFor) {
  const std::string root = NewTempFolder();
  MakeOptions o;
  o.doorUsers = 2;
  o.boards.bigBoardMessages = 20;
  MakeSample(root, o);
  // JOHN DOE has called the door too: his counters join his host line.
  DoorSettings john = DecodeSettings(EncodeSettings(DoorSettings{}));
  john.name = "JOHN DOE";
  john.lastCall = "12-2413:05";
  john.callCount = 12;
  john.kbDownloaded = 340;
  john.messagesUploaded = 7;
  AppendBytes(HostPath(root, "C:\\GT\\LINES\\NORDA.CTL"), EncodeSettings(john));
  const std::string empty = NewTempFolder();
  const struct {
    std::string args;
    int exitCode;
    std::vector<std::string> out;  // each printed, in this order
    std::string err;               // the start of standard error
  } cases[] = {
      {"--help", 0, {"usage:\n  gthost make DIR", "  gthost users DIR\n", "  gthost boards DIR\n", "caller options:"}, ""},
      {"help boards", 0, {"usage:\n  gthost boards DIR\n      lists the conferences"}, ""},
      {"board --help", 0, {"usage:\n  gthost board DIR CONF|FOLDER|NAME"}, ""},
      {"call " + root + " --name X --help", 0, {"usage:\n  gthost call DIR", "caller options:"}, ""},
      {"", 2, {}, "gthost: missing command\nusage:\n"},
      {"bogus --help", 2, {}, "gthost: unknown command bogus\nusage:\n"},
      {"users " + root,
       0,
       {"    rec name                           lvl info                    dl kb dl files   calls last call"
        "   kb down msgs up\n",
        "      1 SAM SYSOP                      A   Springfield, USA            0        0       -\n",
        "      2 JOHN DOE                       C   Anytown, USA              120        3      12 12-24 13:05"
        "     340       7\n",
        "      7 TWIN PAA ",
        "      - ALICE ADAMS                    no host user ",
        "      - JOHN  SMITH-JONES              no host user "},
       ""},
      {"users " + empty, 1, {"no C:\\GT\\USER.CTL\n"}, ""},
      {"boards " + root,
       0,
       {"conf name       net folder                     texts messages    live    high members pending\n",
        "   0 MAIN       LO  C:\\GT\\MSG\\MAIN             both        30      29      30       6       0\n",
        "   2 LOCALMAIL  LO  C:\\GT\\MSG\\LOCALNET         both         2       2       2       -       -\n",
        "   4 HIGHBASE   LO  C:\\GT\\MSG\\HIGHBASE         both        35      35   65535 ",
        "   8 VALIDATE   LO  C:\\GT\\MSG\\VALIDATE         both         2       2       2       1       1\n",
        "  13 EMPTY      LO  C:\\GT\\MSG\\EMPTY            none         0       0       0 "},
       ""},
      {"boards " + empty, 1, {"no conference lines in C:\\GT\\NORDA.CNF\n"}, ""},
      {"settings " + root + " '#1'", 0, {"  last call: 02-02 01:07\n", "  last scan time: 1993-11-02 09:30:00\n"}, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.args);
    const CommandRun run = RunGthost(empty, c.args);
    EXPECT_EQ(run.exitCode, c.exitCode);
    std::size_t at = 0;
    for (const std::string& want : c.out) {
      const std::size_t found = run.out.find(want, at);
      EXPECT_NE(found, std::string::npos) << want << "\nin:\n" << run.out;
      if (found != std::string::npos) at = found + want.size();
    }
    if (c.out.empty()) {
      EXPECT_EQ(run.out, "");
    }
    EXPECT_EQ(run.err.substr(0, c.err.size()), c.err) << run.err;
  }
}

TEST(Commands, DosStampsReadAsDates) {
  const struct {
    std::uint32_t stamp;
    const char* text;
  } cases[] = {
      {0, "none"},
      {(((1993u - 1980u) << 9 | 11u << 5 | 2u) << 16) | (9u << 11 | 30u << 5 | 7u), "1993-11-02 09:30:14"},
      {((2107u - 1980u) << 9 | 12u << 5 | 31u) << 16 | (23u << 11 | 59u << 5 | 29u), "2107-12-31 23:59:58"},
      {(1u << 5 | 1u) << 16 | (24u << 11), "2211840 (no DOS date and time)"},  // hour 24
      {(13u << 5 | 1u) << 16, "27328512 (no DOS date and time)"},             // month 13
  };
  for (const auto& c : cases) EXPECT_EQ(DosStampText(c.stamp), c.text) << c.stamp;
}

}  // namespace
}  // namespace gthost

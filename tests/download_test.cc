// Packet builds on a sample host made by gthost: the door starts up in
// process as a local download run, builds the packet, and the packet's files
// are read from the work folder before the door leaves.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <map>
#include <optional>
#include <set>

#include "door/startup.h"
#include "platform/dos/dos.h"
#include "platform/keyboard/keyboard.h"
#include "qwk/download.h"
#include "qwk/download_scan.h"
#include "qwk/messages_file.h"
#include "session/door_config.h"
#include "session/door_session.h"
#include "session/work_folder.h"
#include "session/log.h"
#include "store/user_settings.h"
#include "terminal/terminal.h"
#include "tests/program_runner.h"

namespace fs = std::filesystem;

namespace {

constexpr size_t Block = 128;

// One message of MESSAGES.DAT as an offline reader sees it.
struct PacketMessage {
  size_t HeaderBlock = 0;  // 1-based block number
  char Status = 0;
  int Number = 0;
  std::string To;          // trailing blanks removed
  std::string Reference;   // trailing blanks removed
  int Blocks = 0;
  int Conference = 0;
  int Logical = 0;
  char NetTag = 0;
  std::string Text;        // the text blocks, trailing blanks removed
};

std::string Trim(const std::string& text) { return text.substr(0, text.find_last_not_of(' ') + 1); }

uint16_t Word(const std::string& bytes, size_t at) {
  return static_cast<uint16_t>(static_cast<uint8_t>(bytes[at]) | static_cast<uint8_t>(bytes[at + 1]) << 8);
}

std::vector<PacketMessage> ReadMessages(const std::string& dat, size_t extraBlocks = 0) {
  std::vector<PacketMessage> messages;
  size_t end = dat.size() - extraBlocks * Block;
  for (size_t at = Block; at < end;) {
    PacketMessage m;
    m.HeaderBlock = at / Block + 1;
    m.Status = dat[at];
    m.Number = std::stoi(dat.substr(at + 1, 7));
    m.To = Trim(dat.substr(at + 21, 25));
    m.Reference = Trim(dat.substr(at + 108, 8));
    m.Blocks = std::stoi(dat.substr(at + 116, 6));
    m.Conference = Word(dat, at + 123);
    m.Logical = Word(dat, at + 125);
    m.NetTag = dat[at + 127];
    EXPECT_EQ(static_cast<uint8_t>(dat[at + 122]), 0xE1);
    EXPECT_GE(m.Blocks, 2);
    m.Text = Trim(dat.substr(at + Block, (m.Blocks - 1) * Block));
    messages.push_back(m);
    at += m.Blocks * Block;
  }
  return messages;
}

std::set<int> NumbersOf(const std::vector<PacketMessage>& messages, int conference) {
  std::set<int> numbers;
  for (const PacketMessage& m : messages) {
    if (m.Conference == conference) numbers.insert(m.Number);
  }
  return numbers;
}

const PacketMessage* Find(const std::vector<PacketMessage>& messages, int conference, int number) {
  for (const PacketMessage& m : messages) {
    if (m.Conference == conference && m.Number == number) return &m;
  }
  return nullptr;
}

// The MESSAGE.CTL files of every board, by folder name.
std::map<std::string, std::string> BoardHeaders(const std::string& root) {
  std::map<std::string, std::string> boards;
  for (const auto& entry : fs::directory_iterator(root + "/GT/MSG")) {
    fs::path ctl = entry.path() / "MESSAGE.CTL";
    if (fs::exists(ctl)) boards[entry.path().filename()] = ReadHostFile(ctl);
  }
  return boards;
}

class DownloadRun : public ::testing::Test {
 protected:
  SampleHost Sample;
  std::string Work;  // host folder of the work directory

  void SetUp() override {
    Sample = MakeSampleHost();
    for (const auto& [name, value] : Sample.Env) SetEnv(name, value);
    for (char drive = 'D'; drive <= 'Z'; ++drive) SetEnv(std::string("NORDA_DRIVE_") + drive, std::nullopt);
    OldDir = fs::current_path();
    fs::current_path(Sample.Root);
    DosResetMachine();
    KeyboardUseTestInput();
    Work = Sample.Root + "/NORDA1.WRK";
    WriteSettingsFile();
  }

  // NORDA.CTL with the caller's default record, so that the run is no new
  // user's first call (which would show the new-user help).
  void WriteSettingsFile() {
    std::string file;
    for (const char* key : {SettingsRevision, "JOHN DOE", "NANCY NETWORK"}) {
      uint8_t bytes[SettingsRecordSize];
      EncodeSettings(DefaultSettings(key), bytes);
      file.append(reinterpret_cast<char*>(bytes), SettingsRecordSize);
    }
    WriteHostFile(SamplePath(Sample, "GT/LINES") + "/NORDA.CTL", file);
  }

  // Start-up as the five-parameter download run, with extra door options.
  void StartUp(const std::string& options = "", const std::string& caller = "XXD-JOHN",
               const std::string& lastName = "DOE") {
    ResetSessionRecords();
    CommandLine.Parameters = {options.empty() ? "-" : options, "C:", caller, lastName, "C:\\GT\\QWKOUT"};
    StartDoor();
    ASSERT_EQ(Session.WorkDirectory, "C:\\NORDA1.WRK");
  }

  // The door does not leave: leaving runs once per process, and the work
  // folder lies in the sample's temporary folder anyway.
  void TearDown() override {
    CloseDownloadFiles();
    CloseActivityLog();
    KeyboardReadStdin();
    fs::current_path(OldDir);
    for (const auto& [name, value] : SavedEnv) {
      if (value) {
        setenv(name.c_str(), value->c_str(), 1);
      } else {
        unsetenv(name.c_str());
      }
    }
    DosResetMachine();
  }

  std::string WorkFile(const std::string& name) { return ReadHostFile(Work + "/" + name); }
  bool WorkHas(const std::string& name) { return fs::exists(Work + "/" + name); }

  uint32_t Pointer(int conference) {
    std::string ptr = WorkFile("NORDATST.PTR");
    EXPECT_EQ(ptr.size(), 2040u);
    return Word(ptr, 4 * conference) | static_cast<uint32_t>(Word(ptr, 4 * conference + 2)) << 16;
  }

  // The sample's packet for JOHN DOE, built in the work folder: MESSAGES.DAT
  // and the messages read back from it.
  struct SamplePacket {
    std::string Dat;
    std::vector<PacketMessage> Messages;
  };
  SamplePacket BuildSamplePacket(const std::string& options = "") {
    StartUp(options);
    SamplePacket packet;
    if (!BuildPacket()) {
      ADD_FAILURE() << "no packet built";
      return packet;
    }
    packet.Dat = WorkFile("MESSAGES.DAT");
    packet.Messages = ReadMessages(packet.Dat);
    return packet;
  }

  // The command's first two steps: the choice after an earlier packet, and
  // a build when a new packet is chosen.
  static bool ChooseNewAndBuild() { return ChoosePacket() == PacketChoice::BuildNew && BuildPacket(); }

 private:
  fs::path OldDir;
  std::map<std::string, std::optional<std::string>> SavedEnv;

  void SetEnv(const std::string& name, const std::optional<std::string>& value) {
    if (!SavedEnv.count(name)) {
      const char* old = getenv(name.c_str());
      SavedEnv[name] = old ? std::optional<std::string>(old) : std::nullopt;
    }
    if (value) {
      setenv(name.c_str(), value->c_str(), 1);
    } else {
      unsetenv(name.c_str());
    }
  }
};

}  // namespace

TEST_F(DownloadRun, PacketOpensWithTheBannerAndNumbersEveryMessage) {
  SamplePacket packet = BuildSamplePacket();
  ASSERT_EQ(packet.Dat.size() % Block, 0u);
  EXPECT_EQ(packet.Dat.substr(0, 114),
            "Produced by Qmail...Copyright (c) 1987 by Sparkware.  All Rights Reserved       Above for "
            "Compatibility with Qmail");
  ASSERT_EQ(packet.Messages.size(), Build.PacketMessageCount);
  for (size_t i = 0; i < packet.Messages.size(); ++i)
    EXPECT_EQ(packet.Messages[i].Logical, static_cast<int>(i + 1));
}

TEST_F(DownloadRun, MainBoardLeavesOutOthersPrivateMailTheCallersOwnAndDeleted) {
  std::vector<PacketMessage> messages = BuildSamplePacket().Messages;
  std::set<int> main = NumbersOf(messages, 0);
  for (int left_out : {4, 5, 12, 13}) EXPECT_FALSE(main.count(left_out)) << left_out;
  for (int taken : {1, 2, 3, 6, 7, 8, 9, 10, 11, 14, 15, 16, 17, 18, 19, 20, 30}) EXPECT_TRUE(main.count(taken)) << taken;
  for (int n : {1, 2, 3, 6, 9, 14, 15}) ASSERT_NE(Find(messages, 0, n), nullptr) << n;
  EXPECT_EQ(Find(messages, 0, 2)->Status, '-');  // marked received during the build
  EXPECT_EQ(Find(messages, 0, 3)->Status, '*');
  EXPECT_EQ(Find(messages, 0, 6)->To, "JOHN DOE");  // every reader
  EXPECT_EQ(Find(messages, 0, 6)->Status, ' ');
  EXPECT_EQ(Find(messages, 0, 1)->NetTag, '*');
  EXPECT_EQ(Find(messages, 0, 14)->Text, "CORRUPTED [C:\\GT\\MSG\\MAIN\\GTMSGS\\00002.MES] \x18SOM3");
  EXPECT_EQ(Find(messages, 0, 15)->Text.find("CORRUPTED"), std::string::npos);  // found after the rewind
  EXPECT_EQ(Find(messages, 0, 9)->Blocks, 2);  // empty text: one block of blanks
  // The reference is the message answered: 2 says so itself; 17 says
  // nothing, but 1's reply links name it; 1 answers none.
  EXPECT_EQ(Find(messages, 0, 2)->Reference, "1");
  EXPECT_EQ(Find(messages, 0, 17)->Reference, "1");
  EXPECT_EQ(Find(messages, 0, 1)->Reference, "");
  EXPECT_EQ(Find(messages, 0, 19)->Status, '-');  // to "John Doe": the caller's, received
}

TEST_F(DownloadRun, NumbersNearTheTopComeFromTheirTextFile) {
  std::vector<PacketMessage> messages = BuildSamplePacket().Messages;
  // Message 65535 lies in file 06554 at slot 4.
  ASSERT_NE(Find(messages, 4, 65535), nullptr);
  EXPECT_EQ(Find(messages, 4, 65535)->Text.find("CORRUPTED"), std::string::npos);
}

TEST_F(DownloadRun, EveryIndexRecordPointsAtAHeaderOfItsConference) {
  std::vector<PacketMessage> messages = BuildSamplePacket().Messages;
  std::set<std::string> indexes;
  for (const auto& entry : fs::directory_iterator(Work)) {
    std::string name = entry.path().filename();
    if (name.size() == 7 && name.substr(3) == ".NDX") indexes.insert(name);
  }
  std::set<std::string> expected;
  for (const PacketMessage& m : messages) {
    char name[8];
    snprintf(name, sizeof name, "%03d.NDX", m.Conference);
    expected.insert(name);
  }
  EXPECT_EQ(indexes, expected);
  EXPECT_TRUE(indexes.count("300.NDX"));
  std::string ndx300 = WorkFile("300.NDX");
  ASSERT_EQ(ndx300.size(), 15u);
  EXPECT_EQ(ndx300[4], 44);
  std::string main_index = WorkFile("000.NDX");
  ASSERT_EQ(main_index.size(), 5 * NumbersOf(messages, 0).size());
  EXPECT_EQ(main_index.substr(0, 5), std::string("\0\0\0\x82\0", 5));  // block 2
  std::string personal = WorkFile("PERSONAL.NDX");
  ASSERT_EQ(personal.size() % 5, 0u);
  for (size_t at = 0; at < personal.size(); at += 5) {
    // Decode the MSBIN block number (whole numbers only).
    uint32_t mantissa = static_cast<uint8_t>(personal[at]) | static_cast<uint8_t>(personal[at + 1]) << 8 |
                        (static_cast<uint8_t>(personal[at + 2]) | 0x80) << 16;
    int shift = static_cast<uint8_t>(personal[at + 3]) - 0x98;
    uint32_t block = shift >= 0 ? mantissa << shift : mantissa >> -shift;
    bool found = false;
    for (const PacketMessage& m : messages) {
      if (m.HeaderBlock == block) {
        found = true;
        EXPECT_EQ(m.To, "JOHN DOE");
        EXPECT_EQ(static_cast<uint8_t>(personal[at + 4]), m.Conference & 0xFF);
      }
    }
    EXPECT_TRUE(found) << block;
  }
}

TEST_F(DownloadRun, HostBoardsChangeOnlyInTheReceivedBitsOfTheCallersMail) {
  std::map<std::string, std::string> before = BoardHeaders(Sample.Root);
  BuildSamplePacket();
  std::map<std::string, std::string> after = BoardHeaders(Sample.Root);
  ASSERT_EQ(after.size(), before.size());
  for (const auto& [board, bytes] : before) {
    SCOPED_TRACE(board);
    ASSERT_EQ(after[board].size(), bytes.size());
    for (size_t i = 0; i < bytes.size(); ++i) {
      if (after[board][i] == bytes[i]) continue;
      EXPECT_EQ(i % Block, 119u) << i;
      EXPECT_EQ(after[board][i], static_cast<char>(bytes[i] | 1)) << i;
      // Mail to the caller in any case of his name (MAIN's 19 is to "John Doe").
      std::string to = after[board].c_str() + i - 119 + 34;
      for (char& c : to) c = static_cast<char>(toupper(static_cast<unsigned char>(c)));
      EXPECT_EQ(to, "JOHN DOE");
    }
  }
}

TEST_F(DownloadRun, CompanionFilesGoAlong) {
  std::vector<PacketMessage> messages = BuildSamplePacket().Messages;
  EXPECT_TRUE(WorkHas("DOOR.ID"));
  EXPECT_TRUE(WorkHas("BLT-0.7"));
  EXPECT_TRUE(WorkHas("BLT-0.12"));
  EXPECT_FALSE(WorkHas("BLT-0.1000"));
  EXPECT_NE(WorkFile("NEWFILES.DAT").find("NEWGAME.ARJ"), std::string::npos);
  std::string control = WorkFile("CONTROL.DAT");
  EXPECT_EQ(control.substr(0, 22), "The NORDA Test Board\r\n");
  EXPECT_NE(control.find("\r\nJOHN DOE\r\n\r\n0\r\n" + std::to_string(messages.size()) + "\r\n"), std::string::npos);
}

TEST_F(DownloadRun, PointerFileHoldsWhereEachScanStopped) {
  std::vector<PacketMessage> messages = BuildSamplePacket().Messages;
  EXPECT_EQ(Pointer(0), 30u);
  EXPECT_EQ(Pointer(3), 3000u);
  EXPECT_EQ(Pointer(6), 4u);     // last read above the high message, lowered at start-up
  EXPECT_EQ(Pointer(8), 0u);     // not a member
  EXPECT_EQ(Pointer(4), 65535u);
  // ARCHIVE holds 150 new messages: the per-conference limit stops the scan
  // right after the 100th taken, and its pointer stands there.
  std::set<int> archive = NumbersOf(messages, 9);
  ASSERT_EQ(archive.size(), 100u);
  EXPECT_EQ(Pointer(9), static_cast<uint32_t>(*archive.rbegin()));
}

// The same packet comes from the one-file-per-message texts, apart from the
// notices of missing texts.
TEST_F(DownloadRun, MessageFilesGiveThePacketOfPackedTexts) {
  std::string dat = BuildSamplePacket().Dat;
  std::string fromMsg = BuildSamplePacket("5").Dat;
  ASSERT_EQ(fromMsg.size(), dat.size());
  for (size_t at = 0; at < dat.size(); at += Block) {
    if (dat.compare(at, 10, "CORRUPTED ") == 0) {
      EXPECT_EQ(fromMsg.compare(at, 10, "CORRUPTED "), 0) << at / Block;
      continue;
    }
    EXPECT_EQ(fromMsg.substr(at, Block), dat.substr(at, Block)) << at / Block;
  }
  EXPECT_NE(fromMsg.find("CORRUPTED [C:\\GT\\MSG\\MAIN\\GTMSGS\\00014.MSG]"), std::string::npos);
}

TEST_F(DownloadRun, PacketLimitAbortAndEmptyPackets) {
  StartUp();
  // A packet filled by the last record of MAIN: its row comes first, and
  // the next conference notices the limit.
  ASSERT_TRUE(BuildPacket());
  Settings.MaxPerPacket = static_cast<uint16_t>(NumbersOf(ReadMessages(WorkFile("MESSAGES.DAT")), 0).size());
  CleanWorkDirectory();
  Build.PacketMessageCount = 0;
  Build.SizeLimitKb = Settings.MaxPacketKb;
  Build.LimitShown = false;
  Build.TableLine = 24;
  StartMessagesFile();
  StartPersonalIndex();
  ASSERT_TRUE(ScanConference(0));
  EXPECT_EQ(Build.PacketMessageCount, Settings.MaxPerPacket);
  EXPECT_EQ(Conferences[0].PendingLastRead, Conferences[0].HighMessage);
  EXPECT_FALSE(Build.LimitShown);
  ASSERT_TRUE(ScanConference(1));
  EXPECT_TRUE(Build.LimitShown);
  CloseDownloadFiles();

  // The packet limit strikes in the middle of MAIN; later conferences keep
  // their pointers.
  Settings.MaxPerPacket = 5;
  ASSERT_TRUE(BuildPacket());
  std::vector<PacketMessage> messages = ReadMessages(WorkFile("MESSAGES.DAT"));
  EXPECT_EQ(NumbersOf(messages, 0), (std::set<int>{1, 2, 3, 6, 7}));
  EXPECT_EQ(messages.size(), 5u);
  EXPECT_EQ(Pointer(0), 7u);
  EXPECT_EQ(Pointer(3), 2990u);
  EXPECT_NE(WorkFile("CONTROL.DAT").find("\r\n0\r\n5\r\n"), std::string::npos);

  // The space allocated is half the free kilobytes, and MESSAGES.DAT stops
  // growing once it holds that many whole kilobytes.
  Settings.MaxPerPacket = 500;
  struct SpaceCase {
    int64_t free;
    uint32_t limitKb;
  } spaces[] = {{2047, 0}, {3 * 2048 + 2047, 3}, {(int64_t{1} << 43) + 3 * 2048, 512}};
  for (const SpaceCase& c : spaces) {
    SCOPED_TRACE(c.free);
    DosSetTestFreeSpace(c.free);
    bool built = BuildPacket();
    EXPECT_EQ(Build.SizeLimitKb, c.limitKb);
    if (c.limitKb == 0) {
      EXPECT_FALSE(built);  // nothing scanned, and no dummy packet asked for
      EXPECT_EQ(Build.PacketMessageCount, 0);
      EXPECT_TRUE(Build.LimitShown);
      continue;
    }
    ASSERT_TRUE(built);
    std::string dat = WorkFile("MESSAGES.DAT");
    std::vector<PacketMessage> packed = ReadMessages(dat);
    ASSERT_FALSE(packed.empty());
    EXPECT_EQ(Build.LimitShown, c.limitKb == 3);
    if (c.limitKb == 3) {
      EXPECT_GE(dat.size() / Block / 8, 3u);
      EXPECT_LT((packed.back().HeaderBlock - 1) / 8, 3u);  // it began below the limit
    }
  }
  DosSetTestFreeSpace(-1);

  // A space during the scan aborts the build and leaves no packet files.
  KeyboardPushKey(' ', 0x39);
  EXPECT_FALSE(BuildPacket());
  for (const auto& entry : fs::directory_iterator(Work)) ADD_FAILURE() << entry.path();

  // Nothing to scan: no packet, or a dummy one on request.
  for (int n = 0; n < ConferenceCount; ++n) SetScanFlag(Settings, n, ScanFlag::Not);
  Settings.ZeroMessagePackets = 0;
  EXPECT_FALSE(BuildPacket());
  Settings.ZeroMessagePackets = 1;
  ASSERT_TRUE(BuildPacket());
  EXPECT_EQ(WorkFile("MESSAGES.DAT").size(), Block);
  EXPECT_FALSE(WorkHas("PERSONAL.NDX"));
  EXPECT_FALSE(WorkHas("000.NDX"));
  EXPECT_NE(WorkFile("CONTROL.DAT").find("\r\n0\r\n0\r\n"), std::string::npos);
  EXPECT_TRUE(WorkHas("NORDATST.PTR"));
}

TEST_F(DownloadRun, NetStatusBlocksAndFlags) {
  StartUp("", "XXD-NANCY", "NETWORK");
  ASSERT_TRUE(Config.NetStatus);
  ASSERT_TRUE(BuildPacket());
  std::string flags = WorkFile("NETFLAGS.DAT");
  ASSERT_EQ(flags.size(), 4 * Block);
  for (int n = 0; n < 512; ++n) {
    bool expected = n == 10 || n == 11 || n == 20 || n == 21;  // the FN and IN conferences
    EXPECT_EQ(flags[n], expected ? 1 : 0) << n;
  }
  // The same blocks close MESSAGES.DAT, in the order 3, 2, 1, 0.
  std::string dat = WorkFile("MESSAGES.DAT");
  ASSERT_GE(dat.size(), 5 * Block);
  std::string tail = dat.substr(dat.size() - 4 * Block);
  for (int k = 0; k < 4; ++k) EXPECT_EQ(tail.substr((3 - k) * Block, Block), flags.substr(k * Block, Block)) << k;
  std::vector<PacketMessage> messages = ReadMessages(dat, 4);
  EXPECT_EQ(messages.size(), Build.PacketMessageCount);
  EXPECT_FALSE(NumbersOf(messages, 10).empty());
}

TEST_F(DownloadRun, DamagedBoardStillPacksWhatItCan) {
  std::string main = SamplePath(Sample, "GT/MSG/MAIN");
  std::string ctl = ReadHostFile(main + "/MESSAGE.CTL");
  // Impossible numbers in two headers, and a partial record at the end.
  ctl[2 * Block + 1] = 0;
  ctl[2 * Block + 2] = 0;
  ctl[6 * Block + 1] = static_cast<char>(60000 & 0xFF);
  ctl[6 * Block + 2] = static_cast<char>(60000 >> 8);
  WriteHostFile(main + "/MESSAGE.CTL", ctl + "partial");
  // A binary file where the second packed text was expected.
  WriteHostFile(main + "/GTMSGS/00002.MES", ctl);
  StartUp();
  ASSERT_TRUE(BuildPacket());
  std::string dat = WorkFile("MESSAGES.DAT");
  ASSERT_EQ(dat.size() % Block, 0u);
  std::vector<PacketMessage> messages = ReadMessages(dat);
  ASSERT_EQ(messages.size(), Build.PacketMessageCount);
  const PacketMessage* zero = Find(messages, 0, 0);
  ASSERT_NE(zero, nullptr);
  EXPECT_EQ(zero->Text, "CORRUPTED [C:\\GT\\MSG\\MAIN\\GTMSGS\\00000.MES] \x18SOM9");
  ASSERT_NE(Find(messages, 0, 60000), nullptr);
  for (int n = 11; n <= 20; ++n) {
    const PacketMessage* m = Find(messages, 0, n);
    if (m != nullptr) {
      EXPECT_EQ(m->Text.rfind("CORRUPTED [C:\\GT\\MSG\\MAIN\\GTMSGS\\00002.MES]", 0), 0u) << n;
    }
  }
  EXPECT_EQ(Pointer(0), 30u);  // the scan went on to the last whole record
}

TEST_F(DownloadRun, NewPacketAfterASendTakesTheNextSuffix) {
  StartUp();
  Downloads.PacketOffered = true;
  Downloads.LastSendSucceeded = true;
  Input.TypeAhead = "X Q";  // X is asked again; Q ends the command
  EXPECT_FALSE(ChooseNewAndBuild());
  EXPECT_FALSE(WorkHas("MESSAGES.DAT"));
  struct Case {
    uint8_t from;
    const char* name;
  } cases[] = {{1, "NORDATST.QW0"}, {10, "NORDATST.QW9"}, {11, "NORDATST.QWK"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Downloads.PacketOffered = true;
    Downloads.PacketSuffix = c.from;
    Downloads.TaggedFilesPending = true;
    Input.TypeAhead = "N";
    ASSERT_TRUE(ChooseNewAndBuild());
    EXPECT_EQ(PacketFileName(), c.name);
    EXPECT_FALSE(Downloads.PacketOffered);
    EXPECT_TRUE(WorkHas("MESSAGES.DAT"));
  }
}

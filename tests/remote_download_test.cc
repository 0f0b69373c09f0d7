// A remote download over a pty: the caller's side runs lrzsz's receivers
// on the line. The packet arrives byte for byte with the batch protocols
// bringing the tagged file along; a caller who aborts with Ctrl-X leaves
// every pointer, counter and list as it was.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "store/user_settings.h"
#include "tests/caller_line.h"
#include "tests/program_runner.h"

namespace fs = std::filesystem;

namespace {

// The caller's settings record, the tag list and every board's pointers.
std::string CommittedState(const SampleHost& host) {
  std::string state = ReadHostFile(SamplePath(host, "GT/GT_TAG.LST")) + "|" +
                      ReadHostFile(SamplePath(host, "GT/LINES/USER.CTL")) + "|" +
                      ReadHostFile(SamplePath(host, "GT/LINES/NORDA.CTL")) + "|";
  std::vector<std::string> boards;
  for (const auto& entry : fs::recursive_directory_iterator(host.Root + "/GT/MSG"))
    if (entry.path().filename() == "USER_MSG.CTL") boards.push_back(entry.path().string());
  std::sort(boards.begin(), boards.end());
  for (const std::string& board : boards) state += ReadHostFile(board);
  return state;
}

}  // namespace

TEST(RemoteDownload, EachReceiverGetsThePacketByteForByte) {
  struct Case {
    char Protocol;
    std::vector<std::string> Receiver;
    bool Batch;  // the tagged file comes along
  } cases[] = {
      {'Z', {"/usr/bin/rz", "-y", "-q"}, true},
      // X- and YMODEM wait up to 30 s for a block rather than lrzsz's 10: on
      // a loaded machine its own wait ends in retries, and on its retry path
      // the batch receiver can end with a double free.
      {'B', {"/usr/bin/rb", "-y", "-q", "-t", "300"}, true},
      {'X', {"/usr/bin/rx", "-q", "-t", "300", "NORDATST.QWK"}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Protocol);
    SampleHost host = MakeSampleHost(RemoteCaller);
    WriteHostFile(SamplePath(host, "GT/LINES") + "/NORDA.CTL", SettingsFileFor(c.Protocol));
    std::string gtLogBefore = ReadHostFile(SamplePath(host, "GT/LOGS/GT.LOG"));
    Line line = StartDoorOnLine(host);
    ASSERT_GT(line.Door, 0);
    ASSERT_TRUE(ReadUntil(line, MenuPrompt)) << line.Received;
    size_t mark = line.Received.size();
    Type(line, "d\r");
    ASSERT_TRUE(ReadUntil(line, ReadyText, mark)) << line.Received.substr(mark);
    std::string folder = MakeTempFolder("receiver");
    EXPECT_EQ(RunOnLine(line, c.Receiver, folder), 0);
    mark = line.Received.size();
    ASSERT_TRUE(ReadUntil(line, "]angup now", mark)) << line.Received.substr(mark);
    std::string sent = ReadHostFile(SamplePath(host, "NORDA1.WRK/NORDATST.QWK"));
    Type(line, "h");
    EXPECT_EQ(FinishDoor(line), 0);

    ASSERT_FALSE(sent.empty());
    std::string got = ReadHostFile(folder + "/NORDATST.QWK");
    if (!c.Batch) {  // XMODEM pads the last block with 1Ah
      while (got.size() > sent.size() && got.back() == '\x1a') got.pop_back();
    }
    EXPECT_TRUE(got == sent) << got.size() << " of " << sent.size();
    std::string log = ReadHostFile(SamplePath(host, "GT/LOGS/NORDA1.LOG"));
    EXPECT_NE(log.find("transmit " + std::to_string(sent.size()) + " bytes of [NORDATST.QWK] at "),
              std::string::npos) << log;
    std::string gtLog = ReadHostFile(SamplePath(host, "GT/LOGS/GT.LOG"));
    if (c.Batch) {
      EXPECT_EQ(ReadHostFile(folder + "/TOOLS.ZIP"),
                ReadHostFile(SamplePath(host, "GT/FILES/UTILS/TOOLS.ZIP")));
      EXPECT_FALSE(HostFileExists(SamplePath(host, "GT/GT_TAG.LST")));
      EXPECT_NE(gtLog.find("   ZMODEM TX: 1 FILES  2048 BYTES  0:00.00 TIME  0 CPS\r\n"),
                std::string::npos) << gtLog;
      EXPECT_NE(gtLog.find("     TOOLS.ZIP    00000042\r\n"), std::string::npos) << gtLog;
    } else {
      EXPECT_FALSE(HostFileExists(folder + "/TOOLS.ZIP"));
      EXPECT_TRUE(HostFileExists(SamplePath(host, "GT/GT_TAG.LST")));
      EXPECT_EQ(gtLog.find("ZMODEM TX"), std::string::npos) << gtLog;
    }
  }
}

TEST(RemoteDownload, CallerWhoAbortsChangesNothing) {
  SampleHost host = MakeSampleHost(RemoteCaller);
  Line line = StartDoorOnLine(host);
  ASSERT_GT(line.Door, 0);
  ASSERT_TRUE(ReadUntil(line, MenuPrompt)) << line.Received;
  std::string before = CommittedState(host);
  size_t mark = line.Received.size();
  Type(line, "d\r");
  ASSERT_TRUE(ReadUntil(line, ReadyText, mark)) << line.Received.substr(mark);
  // Once sz asks for a receiver (ZRQINIT), the caller aborts it.
  ASSERT_TRUE(ReadUntil(line, "**\x18" "B00", mark)) << line.Received.substr(mark);
  Type(line, std::string(10, '\x18'));
  mark = line.Received.size();
  ASSERT_TRUE(ReadUntil(line, "Child Process Exits with Errorlevel ", mark))
      << line.Received.substr(mark);
  ASSERT_TRUE(ReadUntil(line, MenuPrompt, mark));
  EXPECT_EQ(CommittedState(host), before);
  Type(line, "q\r");
  EXPECT_EQ(FinishDoor(line), 0);
  EXPECT_EQ(ReadHostFile(SamplePath(host, "GT/LOGS/NORDA1.LOG")).find("transmit "),
            std::string::npos);
}

// ESC from the caller while a board of 60,000 new messages is being
// scanned: the line is looked at while the door works, so the build ends
// there and then, before the board's row of the progress table.
TEST(RemoteDownload, EscapeDuringALongScanAbortsAtOnce) {
  std::vector<std::string> options = RemoteCaller;
  options.insert(options.end(), {"--big", "60000", "--text", "mes"});
  SampleHost host = MakeSampleHost(options);
  ProgramRun member;
  member.Args = {"member", host.Root, "JOHN DOE", "BIG", "--lastread", "0"};
  member.Env = {{"PATH", "/usr/bin:/bin"}};
  ASSERT_EQ(RunProgram(BuiltProgram("gthost"), member).ExitCode, 0);
  std::string settings = SettingsFileFor('Z');
  UserSettings john;
  DecodeSettings(reinterpret_cast<const uint8_t*>(settings.data()) + SettingsRecordSize, john);
  john.MaxPerConference = john.MaxPerPacket = john.MaxPacketKb = 65535;
  EncodeSettings(john, reinterpret_cast<uint8_t*>(settings.data()) + SettingsRecordSize);
  WriteHostFile(SamplePath(host, "GT/LINES") + "/NORDA.CTL", settings);
  std::string config = ReadHostFile(SamplePath(host, "GT/NORDA.CNF"));
  for (const char* key : {"\nMA=", "\nMP="}) {  // per 2400 bps: 60,000 at 14400
    size_t at = config.find(key) + 4;
    config.replace(at, config.find(' ', at) - at, "10000");
  }
  WriteHostFile(SamplePath(host, "GT/NORDA.CNF"), config);

  Line line = StartDoorOnLine(host);
  ASSERT_GT(line.Door, 0);
  ASSERT_TRUE(ReadUntil(line, MenuPrompt)) << line.Received;
  size_t mark = line.Received.size();
  Type(line, "d\r");
  ASSERT_TRUE(ReadUntil(line, "Num Net/Conference", mark)) << line.Received.substr(mark);
  Type(line, "\x1b");
  ASSERT_TRUE(ReadUntil(line, "Download procedure aborted by user.", mark, 20))
      << line.Received.substr(mark);
  std::string scan = line.Received.substr(mark);
  EXPECT_EQ(scan.find("BIG"), std::string::npos) << "the board's scan ran to its end\n" << scan;
  EXPECT_EQ(scan.find(ReadyText), std::string::npos) << scan;
  ASSERT_TRUE(ReadUntil(line, MenuPrompt, mark));
  Type(line, "q\r");
  EXPECT_EQ(FinishDoor(line), 0);
  if (!::testing::Test::HasFailure()) fs::remove_all(host.Root);  // 35 MB of boards
}

// The packet's companion files: net-status flags, DOOR.ID, CONTROL.DAT,
// the pointer file, the screens, the new-file scan and the bulletin scan.
#include "qwk/companion_files.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <vector>

#include "common/text.h"
#include "platform/dos/dos_test_fixture.h"
#include "qwk/download.h"
#include "session/door_config.h"
#include "session/door_session.h"
#include "store/user_settings.h"
#include "terminal/terminal.h"

namespace {

// These tests run the companion file writers on host folders that stand in for DOS drives and
// compare the files they leave in C:\WORK. SetUp resets the session records, makes the work folder
// current and puts the last scan in the year 2000. A file just written therefore counts as new,
// and MakeOld turns it into an old one.
class CompanionTest : public DosDrivesTest {
 protected:
  void SetUp() override {
    DosDrivesTest::SetUp();
    ResetSessionRecords();
    Session.DoorOptions = "O";
    MakeHostDir("c/work");
    // The writers create their files by bare name, so the work folder has to be the current one.
    ASSERT_EQ(DosChangeDir("C:\\WORK"), DosOk);
    DosDateTime scan;
    scan.Year = 2000;
    Settings.LastScanTime = DosPackTime(scan);
  }

  // Makes a host file older than the caller's last scan.
  void MakeOld(const std::string& relative) {
    // 36 years of 365 days back lies before the scan time of 2000 but after 1980, where DOS time
    // stamps begin: a run in 2030 gives 1994.
    std::filesystem::last_write_time(Root + "/" + relative,
                                     std::filesystem::file_time_type::clock::now() - std::chrono::hours(24 * 365 * 36));
  }
};

}  // namespace

// Conference 130 is 128 * 1 + 2, so it shows as byte 2 of block 1; 509 is 128 * 3 + 125.
TEST_F(CompanionTest, NetStatusFlagsFollowTheNetworkIds) {
  Config.NetStatusIds = "FN IN";
  Conferences[0].NetworkId = "FN";
  Conferences[130].NetworkId = "IN";
  Conferences[131].NetworkId = "LO";
  Conferences[509].NetworkId = "FN";
  NetStatusBlock zero = NetStatusFlags(0);
  NetStatusBlock one = NetStatusFlags(1);
  NetStatusBlock three = NetStatusFlags(3);
  EXPECT_EQ(zero[0], 1);
  EXPECT_EQ(zero[1], 0);  // unset id: two NULs
  EXPECT_EQ(one[2], 1);
  EXPECT_EQ(one[3], 0);
  EXPECT_EQ(three[125], 1);  // conference 509
  EXPECT_EQ(three[126], 0);  // 510 and 511 do not exist
  EXPECT_EQ(three[127], 0);
}

// Three conferences have names, so CONTROL.DAT gives 2 as their count less one. Conference 509 has
// none and is left out there, yet the pointer file still holds its entry.
TEST_F(CompanionTest, DoorIdControlDatAndPointerFile) {
  Config.BbsId = "NORDA";
  Config.BbsName = "The Board";
  Config.SysopName = "Sam Sysop";
  Session.QwkUserName = "John Doe";
  Conferences[0].ConferenceName = "MAIN      ";
  Conferences[2].ConferenceName = "CHAT";
  Conferences[5].ConferenceName = "FIDO NET  ";
  Conferences[5].PendingLastRead = 0x1234;
  Conferences[509].PendingLastRead = 65535;
  Build.PacketMessageCount = 17;
  // Only this flag is set, so the file ends with an empty line, NEWS and another empty line.
  CompanionFlags.NewsAdded = true;
  DosDateTime now;
  now.Year = 1993;
  now.Day = 5;
  now.Hour = 9;
  now.Minute = 5;
  DosSetTestClock(now);
  // ControlDateLine takes only the year from DosNow(); day and time come from the texts in Clock,
  // which must show the test clock before CONTROL.DAT is written.
  ForceStatusRefresh();
  WatchLine();
  Session.DoorOptions = "OF";
  WriteDoorId();
  WriteControlDat();
  WritePointerFile();
  EXPECT_EQ(ReadHost("c/work/DOOR.ID"),
            "DOOR = NORDA\r\nVERSION = 1.0\r\nSYSTEM = GT POWER\r\nCONTROLNAME = NORDA\r\n"
            "CONTROLTYPE = ADD\r\nCONTROLTYPE = DROP\r\nMIXEDCASE = YES\r\nFIDOTAG = YES\r\n");
  EXPECT_EQ(ReadHost("c/work/CONTROL.DAT"),
            "The Board\r\nPlanet, Earth\r\n000-000-0000\r\nSam Sysop, Sysop\r\n00000,NORDA\r\n"
            " 1-05-1993,09:05:00\r\nJOHN DOE\r\n\r\n0\r\n17\r\n2\r\n"
            "0\r\nMAIN      \r\n2\r\nCHAT\r\n5\r\nFIDO NET  \r\n\r\nNEWS\r\n\r\n");
  std::string pointers = ReadHost("c/work/NORDA.PTR");
  // 510 conferences of four bytes each make 2040; conference 5 starts at 20 and 509 at 2036, low
  // byte first.
  ASSERT_EQ(pointers.size(), 2040u);
  EXPECT_EQ(pointers.substr(20, 4), std::string("\x34\x12\0\0", 4));
  EXPECT_EQ(pointers.substr(2036, 4), std::string("\xFF\xFF\0\0", 4));
}

TEST_F(CompanionTest, ScreensFollowTheSettingsAndOptions) {
  // The literal is split after \x06 because the C that follows is a hex digit and would be read as
  // part of the escape.
  WriteHost("c/gt/welcome.bbs", "hello\r\n\x06" "C:\\GT\\INSERT.TXT\r\n");
  WriteHost("c/gt/insert.txt", "inserted\r\n");
  WriteHost("c/gt/news.bbs", "news\r\n");
  MakeOld("c/gt/news.bbs");
  Config.WelcomeFile = "C:\\GT\\WELCOME.BBS";
  Config.NewsFile = "C:\\GT\\NEWS.BBS";
  Config.GoodbyeFile = "C:\\GT\\GOODBYE.BBS";  // missing
  // The news file is old in every case. Mode 1 takes it all the same unless option C is set; mode
  // 0 leaves it out unless option A is set.
  struct Case {
    const char* options;
    uint8_t newsMode;
    bool news;
  } cases[] = {{"O", 1, true}, {"OC", 1, false}, {"O", 0, false}, {"OA", 0, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.options) + char('0' + c.newsMode));
    // A copy left by the case before would make HostExists true for a case that adds no news.
    std::filesystem::remove(C + "/work/NEWS");
    Session.DoorOptions = c.options;
    Settings.NewsMode = c.newsMode;
    AddWelcome();
    AddNews();
    AddGoodbye();
    EXPECT_TRUE(CompanionFlags.WelcomeAdded);
    EXPECT_EQ(CompanionFlags.NewsAdded, c.news);
    EXPECT_EQ(HostExists("c/work/NEWS"), c.news);
    EXPECT_FALSE(CompanionFlags.GoodbyeAdded);
  }
  EXPECT_EQ(ReadHost("c/work/WELCOME"), "hello\r\ninserted\r\n");
  // The flag is still true from the loop, so this also shows that a skipped welcome clears it.
  Settings.WelcomeGoodbye = 0;
  AddWelcome();
  EXPECT_FALSE(CompanionFlags.WelcomeAdded);
}

// NEWFILES.DAT is expected in directory order although FILES.BBS lists the entries in reverse.
// Each entry brings its continuation line along.
TEST_F(CompanionTest, NewFileScanFindsEntriesOutOfOrder) {
  Config.NewFilesSource = "C:\\FILES";
  for (const char* name : {"A.ZIP", "B.ZIP", "C.ZIP", "OLD.ZIP", "X.REP"}) WriteHost(std::string("c/files/") + name, "z");
  MakeOld("c/files/OLD.ZIP");
  // FILES.BBS lists the new files in the reverse of the directory order, so
  // every entry after the first is found by the search from the top.
  std::vector<std::string> order;
  // The order is read from the search itself, as the host's directory order is not fixed.
  DosSearch search;
  for (int r = DosFindFirst("C:\\FILES\\*.ZIP", 0, search); r == DosOk; r = DosFindNext(search)) {
    if (search.Name != "OLD.ZIP") order.push_back(search.Name);
  }
  ASSERT_EQ(order.size(), 3u);
  std::string list = "OLD.ZIP      old one\r\n";
  std::string expected;
  for (auto it = order.rbegin(); it != order.rend(); ++it) {
    std::string entry = *it + std::string(13 - it->size(), ' ') + "file " + *it + "\r\n" +
                        " | more about " + *it + "\r\n";
    list += entry;
  }
  for (const std::string& name : order) {
    expected += name + std::string(13 - name.size(), ' ') + "file " + name + "\r\n" +
                " | more about " + name + "\r\n";
  }
  // This line follows the last entry but has no bar, so it must not be taken as part of its
  // description.
  list += " no bar line\r\n";
  WriteHost("c/files/FILES.BBS", list);
  // The list lies in the scanned folder and would otherwise be a new file itself.
  MakeOld("c/files/FILES.BBS");
  NewFileScan();
  EXPECT_EQ(ReadHost("c/work/NEWFILES.DAT"), expected);

  // Nothing new: no NEWFILES.DAT at all.
  std::filesystem::remove(C + "/work/NEWFILES.DAT");
  for (const std::string& name : order) MakeOld("c/files/" + name);
  // X.REP is not in the list, but it has to age too before the folder holds nothing new.
  MakeOld("c/files/X.REP");
  NewFileScan();
  EXPECT_FALSE(HostExists("c/work/NEWFILES.DAT"));
}

// A source that names a file is copied as a ready list, while a folder needs its FILES.BBS.
TEST_F(CompanionTest, NewFileScanReadyListMissingListAndSkips) {
  WriteHost("c/lists/new.txt", "line 1\r\nline 2\r\n");
  Config.NewFilesSource = "C:\\LISTS\\NEW.TXT";
  NewFileScan();
  EXPECT_EQ(ReadHost("c/work/NEWFILES.DAT"), "line 1\r\nline 2\r\n");
  std::filesystem::remove(C + "/work/NEWFILES.DAT");
  Config.NewFilesSource = "C:\\LISTS";  // a folder without FILES.BBS
  NewFileScan();
  EXPECT_FALSE(HostExists("c/work/NEWFILES.DAT"));
  // Option N turns the scan off: the same source gave a file at the start of this test.
  Session.DoorOptions = "ON";
  Config.NewFilesSource = "C:\\LISTS\\NEW.TXT";
  NewFileScan();
  EXPECT_FALSE(HostExists("c/work/NEWFILES.DAT"));
}

// 7 and 7.CBS give one bulletin with the colour text. The name 3 is a valid number, so only its
// age keeps it out.
TEST_F(CompanionTest, BulletinScanTakesNumberedNewBulletins) {
  Host.BulletinDir = "C:\\BLT";
  WriteHost("c/blt/7", "plain seven\r\n");
  WriteHost("c/blt/7.CBS", "colour seven\r\n");
  WriteHost("c/blt/12", "twelve\r\n");
  WriteHost("c/blt/1000", "too high\r\n");
  WriteHost("c/blt/NEWS", "not a number\r\n");
  WriteHost("c/blt/3", "old\r\n");
  MakeOld("c/blt/3");
  BulletinScan();
  EXPECT_EQ(ReadHost("c/work/BLT-0.7"), "colour seven\r\n");
  EXPECT_EQ(ReadHost("c/work/BLT-0.12"), "twelve\r\n");
  EXPECT_FALSE(HostExists("c/work/BLT-0.1000"));
  EXPECT_FALSE(HostExists("c/work/BLT-0.NEWS"));
  EXPECT_FALSE(HostExists("c/work/BLT-0.3"));
}

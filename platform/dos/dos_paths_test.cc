// DOS paths over the drive map: resolution, current folders, the start-up
// folder, host paths in DOS form, the environment and the path search.
#include <chrono>
#include <filesystem>
#include <functional>

#include "platform/dos/dos_test_fixture.h"

namespace {

using DosPathsTest = DosDrivesTest;

TEST_F(DosPathsTest, ResolvesDosPathsToHostPaths) {
  WriteHost("c/gt/gt.cnf", "x");
  WriteHost("c/Boards/Main/message.ctl", "x");
  MakeHostDir("d/work");
  // The last name may be missing and then keeps the spelling given, but a missing folder before it
  // is an error. Going up stops at the drive's root, so three ".." from C:\GT still end at C:\.
  // Paths without a drive or a leading backslash start at the current folder, here the root of C.
  struct Case {
    const char* dosPath;
    int error;
    const char* host;  // below Root
  } cases[] = {
      {"C:\\GT\\GT.CNF", DosOk, "c/gt/gt.cnf"},
      {"c:/gt/Gt.Cnf", DosOk, "c/gt/gt.cnf"},
      {"C:\\BOARDS/main\\MESSAGE.CTL", DosOk, "c/Boards/Main/message.ctl"},
      {"C:\\GT\\NewFile.Txt", DosOk, "c/gt/NewFile.Txt"},
      {"C:\\GT\\.\\..\\..\\..\\GT\\GT.CNF", DosOk, "c/gt/gt.cnf"},
      {"C:\\..", DosOk, "c"},
      {"GT\\GT.CNF", DosOk, "c/gt/gt.cnf"},
      {"\\GT", DosOk, "c/gt"},
      {"C:", DosOk, "c"},
      {"D:\\WORK\\", DosOk, "d/work"},
      {"E:\\GT", DosInvalidDrive, ""},
      {"1:\\GT", DosInvalidDrive, ""},
      {"C:\\NOPE\\GT.CNF", DosPathNotFound, ""},
      {"C:\\GT\\GT.CNF\\X", DosPathNotFound, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.dosPath);
    std::string host;
    EXPECT_EQ(DosToHostPath(c.dosPath, host), c.error);
    // A failed lookup must leave the host path empty, so that no caller goes on with a stale or
    // half-built one.
    EXPECT_EQ(host, c.error == DosOk ? Root + "/" + c.host : "");
  }
}

// Folders matched once are remembered; whatever the host or another node
// does to them afterwards, the next lookup gives what a first one would.
TEST_F(DosPathsTest, LooksAgainWhenTheHostChangesAFolder) {
  namespace fs = std::filesystem;
  // Both folder names exist on the host exactly as written, so no listing stamp is kept for them.
  // A rename is noticed only when the last name is looked up and its folder can no longer be
  // opened, which makes the whole path be matched again.
  const char* exact = "C:\\Boards\\Main\\MESSAGE.CTL";
  const char* listed = "C:\\Boards\\MAIN\\MESSAGE.CTL";  // MAIN found in the listing of Boards
  struct Case {
    const char* what;
    const char* dosPath;
    // Run between two lookups of the same path; the error and host path below are what the second
    // lookup must give.
    std::function<void()> change;
    int error;
    const char* host;  // below Root
  } cases[] = {
      {"unchanged", listed, [] {}, DosOk, "c/Boards/Main/message.ctl"},
      {"renamed to another case", exact, [&] { fs::rename(C + "/Boards", C + "/BOARDS"); }, DosOk,
       "c/BOARDS/Main/message.ctl"},
      {"renamed away", exact, [&] { fs::rename(C + "/Boards", C + "/Old"); }, DosPathNotFound, ""},
      {"removed", listed, [&] { fs::remove_all(C + "/Boards/Main"); }, DosPathNotFound, ""},
      {"replaced by a file", exact,
       [&] {
         fs::remove_all(C + "/Boards");
         WriteHost("c/Boards", "x");
       },
       DosPathNotFound, ""},
      {"replaced by a new folder", listed,
       [&] {
         fs::rename(C + "/Boards/Main", C + "/Boards/Old");
         WriteHost("c/Boards/main/message.ctl", "y");
       },
       DosOk, "c/Boards/main/message.ctl"},
      {"an exact name made beside the case match", listed,
       [&] { WriteHost("c/Boards/MAIN/message.ctl", "z"); }, DosOk, "c/Boards/MAIN/message.ctl"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove_all(C);
    // Only the age of Boards matters for remembering: its listing is what turns MAIN into Main.
    // The folder Main is searched afresh for the file name on each lookup.
    WriteHost("c/Boards/Main/message.ctl", "x");
    // Listed long ago, so that its listing is trusted.
    fs::last_write_time(C + "/Boards", fs::file_time_type::clock::now() - std::chrono::hours(1));
    DosResetMachine();
    std::string host;
    // This lookup puts the folders into the memory. Without it the one after the change would be a
    // first lookup and would prove nothing about stale entries.
    ASSERT_EQ(DosToHostPath(c.dosPath, host), DosOk);
    c.change();
    EXPECT_EQ(DosToHostPath(c.dosPath, host), c.error);
    EXPECT_EQ(host, c.error == DosOk ? Root + "/" + c.host : "");
    // Asks through a file operation as well, which must meet the same error as the plain path
    // lookup.
    uint32_t size = 0;
    EXPECT_EQ(DosFileSize(c.dosPath, size), c.error);
  }
}

// A name missing from a folder is looked for without listing the folder
// every time, yet a name another node makes in any case is found at once,
// even when the folder's time stamp does not show the change (the same tick
// of the host's clock).
TEST_F(DosPathsTest, FindsWhatOtherNodesMakeInAnyCase) {
  namespace fs = std::filesystem;
  auto longAgo = fs::file_time_type::clock::now() - std::chrono::hours(1);
  struct Case {
    const char* what;
    bool settled;          // the folder last changed long ago
    const char* dosPath;   // missing at the first look
    const char* made;      // below c/board, made before the second look
    bool stampKept;        // the folder's time put back as it was
  } cases[] = {
      {"a short name, every spelling tried", false, "C:\\BOARD\\00601.MES", "00601.mEs", true},
      {"a short name in a settled folder", true, "C:\\BOARD\\00601.MES", "00601.Mes", true},
      {"a long name, the folder's time moved", true, "C:\\BOARD\\NORDA.CTL", "Norda.Ctl", false},
      {"a long name in a folder changed just now", false, "C:\\BOARD\\NORDA.CTL", "Norda.Ctl", true},
      {"the upper-case spelling", true, "C:\\BOARD\\norda.ctl", "NORDA.CTL", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove_all(C);
    WriteHost("c/board/MESSAGE.CTL", "x");
    if (c.settled) fs::last_write_time(C + "/board", longAgo);
    DosResetMachine();
    std::string host;
    ASSERT_EQ(DosToHostPath(c.dosPath, host), DosOk);
    EXPECT_FALSE(HostExists(host.substr(Root.size() + 1)));
    auto stamp = fs::last_write_time(C + "/board");
    WriteHost(std::string("c/board/") + c.made, "made");
    if (c.stampKept) fs::last_write_time(C + "/board", stamp);
    EXPECT_EQ(DosToHostPath(c.dosPath, host), DosOk);
    EXPECT_EQ(host, C + "/board/" + c.made);
  }
  // What the door makes itself its kept listing learns of, whatever the
  // folder's time says.
  fs::remove_all(C);
  WriteHost("c/board/MESSAGE.CTL", "x");
  fs::last_write_time(C + "/board", longAgo);
  DosResetMachine();
  std::string host;
  ASSERT_EQ(DosToHostPath("C:\\BOARD\\MADE.TXT", host), DosOk);
  DosFile made;
  ASSERT_EQ(DosCreateText(made, "C:\\BOARD\\Made.Txt"), DosOk);
  EXPECT_EQ(DosClose(made), DosOk);
  fs::last_write_time(C + "/board", longAgo);
  EXPECT_EQ(DosToHostPath("C:\\BOARD\\MADE.TXT", host), DosOk);
  EXPECT_EQ(host, C + "/board/Made.Txt");
}

// A folder that changed a moment ago cannot tell a later change within the
// same tick of the host's clock by its time stamp, and a folder the door has
// just made has its stamp set back so that it tells every change: either way
// a lookup must answer as a fresh look at the host would, whatever another
// node did to the folder just before or between two lookups.
TEST_F(DosPathsTest, AFolderChangedJustNowIsNeverTakenForUnchanged) {
  namespace fs = std::filesystem;
  // What another node does to c/work, or beside it, in a process of its own.
  auto otherNode = [](const std::function<void()>& change) {
    EXPECT_EQ(RunAtOnce(1, [&](int) {
                change();
                return 0;
              }),
              std::vector<int>{0});
  };
  auto make = [](const std::string& path) { std::ofstream(path) << "made"; };
  struct Case {
    const char* what;
    std::vector<const char*> before;  // in c/work before the first look
    std::function<void(const std::string& work)> change;
    const char* found;  // the name NOTES.TXT then finds in c/work; "" missing
  } cases[] = {
      {"made in another case after the first look", {}, [&](auto work) { make(work + "/Notes.Txt"); },
       "Notes.Txt"},
      {"made before the first look", {"notes.txt"}, [](auto) {}, "notes.txt"},
      {"removed after the first look", {"notes.txt"}, [](auto work) { fs::remove(work + "/notes.txt"); }, ""},
      {"its least spelling removed, another left", {"Notes.txt", "notes.txt"},
       [](auto work) { fs::remove(work + "/Notes.txt"); }, "notes.txt"},
      {"moved in from another folder", {},
       [&](auto work) {
         make(work + "/../Notes.tXt");
         fs::rename(work + "/../Notes.tXt", work + "/Notes.tXt");
       },
       "Notes.tXt"},
      {"moved out", {"notes.txt"}, [](auto work) { fs::rename(work + "/notes.txt", work + "/../notes.txt"); }, ""},
      {"the folder made again", {"notes.txt"},
       [&](auto work) {
         fs::remove_all(work);
         fs::create_directory(work);
         make(work + "/nOtes.txt");
       },
       "nOtes.txt"},
      {"another folder moved into its place", {},
       [&](auto work) {
         fs::create_directory(work + ".new");
         make(work + ".new/noTes.txt");
         fs::rename(work, work + ".old");
         fs::rename(work + ".new", work);
       },
       "noTes.txt"},
  };
  for (bool madeByDoor : {false, true}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(c.what) + (madeByDoor ? ", a folder the door made" : ", a folder changed just now"));
      fs::remove_all(C);
      fs::create_directories(C);
      DosResetMachine();
      std::string work = C + "/work";
      // A stamp ahead of the clock never settles, however slow the run.
      auto stamp = fs::file_time_type::clock::now() + std::chrono::hours(1);
      if (madeByDoor) {
        ASSERT_EQ(DosMakeDir("C:\\work"), DosOk);
        otherNode([&] {
          for (const char* name : c.before) make(work + "/" + name);
        });
      } else {
        fs::create_directories(work);
        for (const char* name : c.before) make(work + "/" + name);
        fs::last_write_time(work, stamp);
      }
      std::string host;
      ASSERT_EQ(DosToHostPath("C:\\WORK\\NOTES.TXT", host), DosOk);
      ASSERT_EQ(DosToHostPath("C:\\WORK\\OTHER.TXT", host), DosOk);  // the listing kept
      otherNode([&] { c.change(work); });
      std::error_code gone;
      if (!madeByDoor) fs::last_write_time(work, stamp, gone);  // as if in the same tick
      ASSERT_EQ(DosToHostPath("C:\\WORK\\NOTES.TXT", host), DosOk);
      EXPECT_EQ(host, work + "/" + (*c.found ? c.found : "NOTES.TXT"));
      EXPECT_EQ(fs::exists(host), *c.found != 0);
    }
  }
}

TEST_F(DosPathsTest, KeepsACurrentFolderPerDrive) {
  WriteHost("c/gt/gt.cnf", "x");
  MakeHostDir("d/work");
  EXPECT_EQ(DosCurrentDrive(), 'C');
  EXPECT_EQ(DosChangeDir("\\gt"), DosOk);
  std::string folder;
  EXPECT_EQ(DosGetDir(0, folder), DosOk);
  EXPECT_EQ(folder, "C:\\GT");
  EXPECT_EQ(DosFullPath("gt.cnf"), "C:\\GT\\GT.CNF");

  EXPECT_EQ(DosChangeDir("D:\\WORK"), DosOk);  // a drive letter makes it current
  EXPECT_EQ(DosCurrentDrive(), 'D');
  EXPECT_EQ(DosFullPath("..\\x.y"), "D:\\X.Y");
  EXPECT_EQ(DosFullPath("C:gt.cnf"), "C:\\GT\\GT.CNF");
  std::string host;
  EXPECT_EQ(DosToHostPath("C:GT.CNF", host), DosOk);
  EXPECT_EQ(host, C + "/gt/gt.cnf");
  EXPECT_EQ(DosGetDir('c', folder), DosOk);
  EXPECT_EQ(folder, "C:\\GT");

  EXPECT_EQ(DosChangeDir("C:\\MISSING"), DosPathNotFound);
  EXPECT_EQ(DosChangeDir("C:\\GT\\GT.CNF"), DosPathNotFound);
  EXPECT_EQ(DosChangeDir("Q:\\"), DosInvalidDrive);
  EXPECT_EQ(DosGetDir('Q', folder), DosInvalidDrive);
  EXPECT_EQ(DosSetDrive('Q'), DosInvalidDrive);
  EXPECT_EQ(DosSetDrive('C'), DosOk);
  EXPECT_EQ(DosFullPath("x"), "C:\\GT\\X");
  // The host process itself never moved.
  EXPECT_NE(std::filesystem::current_path().string().rfind(Root, 0), 0u);
}

TEST_F(DosPathsTest, StartsInTheHostDirectoryThroughTheDeepestDrive) {
  MakeHostDir("c/boards/main");
  std::filesystem::current_path(C + "/boards/main");
  DosResetMachine();
  std::string folder;
  EXPECT_EQ(DosCurrentDrive(), 'C');
  EXPECT_EQ(DosGetDir(0, folder), DosOk);
  EXPECT_EQ(folder, "C:\\BOARDS\\MAIN");

  SetEnv("NORDA_DRIVE_F", C + "/boards/");
  DosResetMachine();
  EXPECT_EQ(DosCurrentDrive(), 'F');
  EXPECT_EQ(DosGetDir(0, folder), DosOk);
  EXPECT_EQ(folder, "F:\\MAIN");
  EXPECT_EQ(DosGetDir('C', folder), DosOk);
  EXPECT_EQ(folder, "C:\\");

  std::filesystem::current_path(Root);  // outside every drive
  DosResetMachine();
  EXPECT_EQ(DosCurrentDrive(), 'C');
  EXPECT_EQ(DosGetDir(0, folder), DosOk);
  EXPECT_EQ(folder, "C:\\");
}

TEST_F(DosPathsTest, GivesHostPathsInDosForm) {
  SetEnv("NORDA_DRIVE_F", C + "/boards");
  // A drive matches only at a folder boundary: a path that merely begins with the same text as C's
  // root, such as the root with "x" added, lies outside it. Host paths under no drive give an
  // empty string, ".." is worked out before the drive is chosen, and a path already in DOS form is
  // only upper-cased.
  struct Case {
    std::string host;
    std::string dos;
  } cases[] = {
      {C + "/gt/gt.cnf", "C:\\GT\\GT.CNF"},
      {C, "C:\\"},
      {C + "/", "C:\\"},
      {D + "/work/../x", "D:\\X"},
      {C + "/boards/main", "F:\\MAIN"},  // the deepest drive holding it
      {Root + "/elsewhere", ""},
      {C + "x/y", ""},
      {"c:\\gt", "C:\\GT"},
  };
  // Brings the newly set drive F into the map before any path is compared with it.
  DosResetMachine();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.host);
    EXPECT_EQ(HostToDosPath(c.host), c.dos);
  }
}

TEST_F(DosPathsTest, TurnsFolderVariablesIntoDosForm) {
  // List entries may be parted by ":" or ";" and come out with ";". Those under no drive are
  // dropped, so a PATH of host folders alone becomes empty. A value already in DOS form stays as
  // it is, lower case included, and its drive colon does not split it. Other variables pass
  // through untouched.
  struct Case {
    const char* name;
    std::string value;
    std::string dos;
  } cases[] = {
      {"PATH", C + "/bin:/usr/bin:" + D + "/tools", "C:\\BIN;D:\\TOOLS"},
      {"PATH", C + "/bin;" + D, "C:\\BIN;D:\\"},
      {"PATH", "C:\\BIN;d:\\tools", "C:\\BIN;d:\\tools"},
      {"PATH", "/usr/bin:/bin", ""},
      {"GTPATH", C + "/gt", "C:\\GT"},
      {"GTPATH", "C:\\GT", "C:\\GT"},
      {"COMSPEC", C + "/dos/command.com", "C:\\DOS\\COMMAND.COM"},
      {"NORDA_TEST_OTHER", "/stays/as/is", "/stays/as/is"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value);
    // No reset follows, so DosGetEnv has to see the new value at the time of the call.
    SetEnv(c.name, c.value);
    EXPECT_EQ(DosGetEnv(c.name), c.dos);
  }
}

TEST_F(DosPathsTest, SearchesTheCurrentFolderThenTheList) {
  WriteHost("c/bin/pkzip.exe", "x");
  WriteHost("d/tools/dsz.com", "x");
  WriteHost("c/dsz.com", "x");
  MakeHostDir("c/gt");
  EXPECT_EQ(DosFileSearch("PKZIP.EXE", "C:\\GT;C:\\BIN"), "C:\\BIN\\PKZIP.EXE");
  EXPECT_EQ(DosFileSearch("DSZ.COM", "D:\\TOOLS"), "C:\\DSZ.COM");
  EXPECT_EQ(DosChangeDir("C:\\GT"), DosOk);
  EXPECT_EQ(DosFileSearch("DSZ.COM", "Q:\\;D:\\TOOLS\\"), "D:\\TOOLS\\DSZ.COM");
  EXPECT_EQ(DosFileSearch("ARJ.EXE", "C:\\BIN;D:\\TOOLS"), "");
  EXPECT_EQ(DosFileSearch("BIN", "C:\\"), "");  // a folder is not a program
}

TEST_F(DosPathsTest, MakesAndRemovesFolders) {
  EXPECT_EQ(DosMakeDir("C:\\Norda1.Wrk"), DosOk);
  EXPECT_TRUE(HostExists("c/Norda1.Wrk"));  // created with the name as given
  // The folder exists under another case, which counts as the same DOS name; on a case-sensitive
  // host a plain mkdir would have made a second one.
  EXPECT_EQ(DosMakeDir("C:\\NORDA1.WRK"), DosAccessDenied);
  EXPECT_EQ(DosMakeDir("C:\\NOPE\\SUB"), DosPathNotFound);
  EXPECT_EQ(DosMakeDir("C:\\A*"), DosPathNotFound);

  EXPECT_EQ(DosChangeDir("C:\\NORDA1.WRK"), DosOk);
  EXPECT_EQ(DosRemoveDir("C:\\NORDA1.WRK"), DosCannotRemoveCurrentDir);
  // A current folder cannot be removed, so the test steps out of it first. The next refusal then
  // comes from the file left inside.
  EXPECT_EQ(DosChangeDir(".."), DosOk);
  WriteHost("c/Norda1.Wrk/left.txt", "x");
  EXPECT_EQ(DosRemoveDir("C:\\NORDA1.WRK"), DosAccessDenied);
  // Removed behind the machine's back with the host's own spelling, so the folder is empty for the
  // next attempt.
  std::filesystem::remove(C + "/Norda1.Wrk/left.txt");
  EXPECT_EQ(DosRemoveDir("C:\\NORDA1.WRK"), DosOk);
  EXPECT_FALSE(HostExists("c/Norda1.Wrk"));
  EXPECT_EQ(DosRemoveDir("C:\\NORDA1.WRK"), DosPathNotFound);
}

}  // namespace

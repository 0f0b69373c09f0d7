// A door ready to run outside programs, for the tests of this folder and of
// the pointer reset: drive C: with BIN, the work directory NORDA1.WRK, the
// local transfer folders UP and DL, LOG and GT; scripts in C:\BIN under the
// names the door runs, each logging its name and arguments to CHILD.LOG and
// ending with 0 (COMMAND.COM really copies); the swap prepared on EMS.
#pragma once

#include <sys/stat.h>

#include <functional>

#include "external/exec_swap.h"
#include "external/protocols.h"
#include "platform/dos/dos_test_fixture.h"
#include "platform/ems/ems.h"
#include "platform/video/video.h"
#include "session/door_config.h"
#include "session/door_session.h"
#include "session/leave_step.h"
#include "session/log.h"
#include "store/user_settings.h"
#include "terminal/terminal.h"

class ExternalTest : public DosDrivesTest {
 protected:
  void SetUp() override {
    DosDrivesTest::SetUp();
    for (const char* folder : {"c/NORDA1.WRK", "c/UP", "c/DL", "c/LOG", "c/GT"}) MakeHostDir(folder);
    for (const char* name : {"PKZIP.EXE", "PKUNZIP.EXE", "ARJ.EXE", "LHA.EXE", "DSZ.COM"})
      WriteChild(std::string("c/BIN/") + name, "exit 0\n");
    WriteChild("c/BIN/COMMAND.COM",
               "map() { p=$(printf %s \"$1\" | tr '\\\\' '/'); case \"$p\" in C:*|c:*) p=\"" + C +
                   "${p#??}\";; esac; printf %s \"$p\"; }\n"
                   "cp \"$(map \"$3\")\" \"$(map \"$4\")\" 2>/dev/null || exit 1\n");
    ResetSessionRecords();
    VideoReset();
    Session.Node = 1;
    Session.LocalMode = false;
    Session.WorkDirectory = "C:\\NORDA1.WRK";
    Session.ComSpec = "C:\\BIN\\COMMAND.COM";
    Session.DoorOptions = "";
    Session.ConnectSpeed = 14400;
    DosDateTime now;
    now.Year = 2026, now.Month = 12, now.Day = 20, now.Hour = 14, now.Minute = 50;
    DosSetTestClock(now);
    Session.TimeAllowed = 60;  // WatchLine keeps TimeLeft from these
    Session.StartMinute = 14 * 60 + 50;
    Session.TimeLeft = 60;
    Host.LocalDownloadDir = "C:\\DL";
    Host.LocalUploadDir = "C:\\UP";
    Host.LogDir = "C:\\LOG";
    Host.GtPath = "C:\\GT";
    Host.HomeDir = "C:\\GT";
    Config = DoorConfig{};
    Config.BbsId = "NORDA";
    Config.PkzipPath = "C:\\BIN\\PKZIP.EXE";
    Config.PkunzipPath = "C:\\BIN\\PKUNZIP.EXE";
    Config.ArjPath = "C:\\BIN\\ARJ.EXE";
    Config.LhaPath = "C:\\BIN\\LHA.EXE";
    Config.ProtocolPath = "C:\\BIN\\DSZ.COM";
    Settings = DefaultSettings("JOHN DOE");
    Transfers.SettleMs = 0;
    ASSERT_EQ(DosChangeDir(Session.WorkDirectory), 0);
    EmsResetManager(1024);
    ResetExecSwap();
    ASSERT_TRUE(PrepareSwap(DoorHeapTop(), "C:\\NORDA1.SWP"));
  }

  void TearDown() override {
    CloseActivityLog();
    ResetExecSwap();
    EmsResetManager();
    DosDrivesTest::TearDown();
  }

  // A host script in place of a DOS program; it logs its name and
  // arguments before the body runs.
  void WriteChild(const std::string& relative, const std::string& body) {
    std::string name = relative.substr(relative.rfind('/') + 1);
    WriteHost(relative, "#!/bin/sh\necho \"" + name + " $*\" >> " + Root + "/CHILD.LOG\n" + body);
    chmod((Root + "/" + relative).c_str(), 0755);
  }

  std::string ChildLog() { return ReadHost("CHILD.LOG"); }
  void ClearChildLog() { WriteHost("CHILD.LOG", ""); }

  // Runs code that must end the door; gives the activity log. (A test
  // process that has left once before stops at the leaving it is in.)
  std::string FatalTextOf(const std::function<void()>& code) {
    bool ended = false;
    try {
      code();
    } catch (const DosProgramEnd&) {
      ended = true;
    } catch (const LeaveStepAborted&) {
      ended = true;
    }
    EXPECT_TRUE(ended);
    return ReadHost("c/LOG/NORDA1.LOG");
  }
};

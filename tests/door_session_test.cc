// Whole runs of the door on a sample host: the command line, the
// environment, a local session from start-up to leaving, and bad input
// files that must end the door through its fatal path.
#include <fcntl.h>
#include <poll.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>

#include "tests/program_runner.h"
#include "tests/reply_packet.h"

namespace fs = std::filesystem;

namespace {

// The five-parameter form names the caller on the command line: the third parameter carries the
// first name behind XXL-, the fourth the last name. The settings file then files him under "JOHN
// DOE". Tests that pass two parameters leave the name to the drop file instead.
const std::vector<std::string> LocalJohn = {"-", "C:", "XXL-JOHN", "DOE", "X"};

// A caller new to the door first sees the "$newuser" help, whose display
// reads and drops keys typed ahead: these are the keys it may take.
const std::string NewUserHelpKeys = std::string(30, 'x') + "\r";

// These three helpers read the disk again at each call, so a call before a run and one after it
// give two separate snapshots to compare.
std::string LogOf(const SampleHost& host) { return ReadHostFile(SamplePath(host, "GT/LOGS/NORDA1.LOG")); }
std::string GtLogOf(const SampleHost& host) { return ReadHostFile(SamplePath(host, "GT/LOGS/GT.LOG")); }
std::string PidFile(const SampleHost& host) { return ReadHostFile(SamplePath(host, "GT/LINES/PID_FILE.BBS")); }

// The caller's NORDA.CTL record, or "" when there is none.
std::string SettingsRecordOf(const std::string& file, const std::string& key) {
  // The file is a row of 220-byte records. The search starts at the second, as the first holds the
  // format revision and no caller. The bound leaves out a partial record at the end; in a file of
  // 440 bytes the loop looks at offset 220 and stops.
  for (size_t at = 220; at + 220 <= file.size(); at += 220) {
    // Names are stored with a length byte at offset 1 and the text from offset 2, so "JOHN DOE" is
    // compared over 8 characters and leftover bytes behind it do not count. The cast keeps a
    // length above 127 from turning negative.
    if (file.substr(at + 2, static_cast<uint8_t>(file[at + 1])) == key) return file.substr(at, 220);
  }
  return "";
}

// A NORDA.CNF conference line with its columns in place.
std::string ConfLine(const std::string& number, char level, const std::string& name, const std::string& rest) {
  // Numbers are right-aligned in three columns, so "7" becomes two blanks and a 7. The number may
  // have at most 3 characters and the name at most 10, because both pad counts are unsigned
  // subtractions that would wrap to a huge length.
  std::string padded = std::string(3 - number.size(), ' ') + number;
  // With these widths the bars stand at 0-based positions 4, 8 and 21, and the rest of the line
  // starts at 23.
  return padded + " | " + level + " | " + (name + std::string(10 - name.size(), ' ')) + " | " + rest + "\r\n";
}

std::string SeparatorOneColumnOff() {
  std::string line = ConfLine("7", 'A', "BAD", "C:\\GT\\MSG\\MAIN");
  // Position 20 is the blank between the padded name and the third bar. Removing it leaves the
  // first two bars where they were, so the line is wrong in this one column alone.
  line.erase(20, 1);  // the third separator moves to column 21
  return line;
}

}  // namespace

TEST(DoorCommandLine, WrongParameterCountsAreFatal) {
  SampleHost host = MakeSampleHost();
  // The counts tried are 1, 3 and 4, those around the accepted forms of two and five parameters.
  for (const auto& args : std::vector<std::vector<std::string>>{
           {"-"}, {"-", "C:", "XXL-JOHN"}, {"-", "C:", "XXL-JOHN", "DOE"}}) {
    SCOPED_TRACE(args.size());
    DoorRun run = RunDoor(host, args);
    // A fatal end still returns 0, so the exit code cannot tell it from a normal one. The tests of
    // fatal ends therefore look for the message text.
    EXPECT_EQ(run.Result.ExitCode, 0);
    EXPECT_NE(run.Screen.find("fatal error: consult documentation for command line parameters"), std::string::npos)
        << run.Screen;
    EXPECT_NE(LogOf(host).find("fatal error: consult documentation for command line parameters"), std::string::npos);
  }
  // The work folder must be gone after a fatal end just as after a normal one.
  EXPECT_FALSE(fs::exists(SamplePath(host, "NORDA1.WRK")));
}

TEST(DoorCommandLine, MissingPathOrGtPathOnlyShowsItsMessage) {
  SampleHost host = MakeSampleHost();
  struct Case {
    const char* variable;
    const char* message;
  } cases[] = {{"PATH", "DOS PATH environment variable not set."},
               {"GTPATH", "GTPATH environment variable not set."}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.variable);
    // An empty value has to count the same as a variable that is not set.
    DoorRun run = RunDoor(host, LocalJohn, "G\r", {{c.variable, ""}});
    EXPECT_EQ(run.Result.ExitCode, 0);
    EXPECT_NE(run.Screen.find(c.message), std::string::npos) << run.Screen;
    // Neither the log nor the settings file may exist, which shows that the environment is checked
    // before the door creates anything on the host.
    EXPECT_FALSE(fs::exists(SamplePath(host, "GT/LOGS/NORDA1.LOG")));
    EXPECT_FALSE(fs::exists(SamplePath(host, "GT/LINES/NORDA.CTL")));
  }
}

// A host folder in PATH, GTPATH or COMSPEC that no drive holds is named on
// standard error with the drive map; the door then goes on as without it.
TEST(DoorCommandLine, FolderOnNoDriveIsNamedOnStandardError) {
  SampleHost host = MakeSampleHost();
  // The sample maps drive C to its root, so the root appears in the message. The closing newline
  // is part of the expected text, which pins the message down to its end.
  const std::string map = " lies on no mapped drive (drives are mapped by NORDA_DRIVE_C=" + host.Root +
                          "); the door takes it as empty\n";
  struct Case {
    const char* variable;
    std::string value;
    std::string said;    // on standard error; "" nothing
    const char* screen;  // the door's own word about it; "" none
  } cases[] = {
      {"PATH", "/usr/bin:/bin", "norda: PATH=/usr/bin:/bin" + map,
       "DOS PATH environment variable not set."},
      {"GTPATH", "/elsewhere/gt", "norda: GTPATH=/elsewhere/gt" + map,
       "GTPATH environment variable not set."},
      {"COMSPEC", "/elsewhere/command.com", "norda: COMSPEC=/elsewhere/command.com" + map, ""},
      {"PATH", host.Env.at("PATH"), "", ""},  // the sample's: host folders beside a mapped one
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.variable + (" " + c.value));
    DoorRun run = RunDoor(host, LocalJohn, NewUserHelpKeys + "G\r", {{c.variable, c.value}});
    EXPECT_EQ(run.Result.ExitCode, 0);
    if (c.said.empty()) {
      // The search is for a fragment common to all these messages, so a complaint about any
      // variable fails the case, not just one about PATH.
      EXPECT_EQ(run.Result.Output.find("mapped drive"), std::string::npos) << run.Result.Output;
    } else {
      // Standard error is looked up in the process output, while the door's own words are looked
      // up in its screen.
      EXPECT_NE(run.Result.Output.find(c.said), std::string::npos) << run.Result.Output;
    }
    if (*c.screen) {
      EXPECT_NE(run.Screen.find(c.screen), std::string::npos) << run.Screen;
    }
  }
}

// Everything the door writes on a terminal that is its standard output and
// standard error, as the sysop's shell gives it when the door is started by
// hand; no keys.
std::string RunDoorOnTerminal(const SampleHost& host, const std::vector<std::string>& args,
                              const std::map<std::string, std::string>& extraEnv) {
  const int master = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
  EXPECT_TRUE(master >= 0 && grantpt(master) == 0 && unlockpt(master) == 0);
  const int slave = open(ptsname(master), O_RDWR | O_NOCTTY | O_CLOEXEC);
  std::map<std::string, std::string> env = host.Env;
  for (const auto& [name, value] : extraEnv) env[name] = value;
  std::vector<std::string> texts = {BuiltProgram("norda")};
  texts.insert(texts.end(), args.begin(), args.end());
  std::vector<std::string> envTexts;
  for (const auto& [name, value] : env) envTexts.push_back(name + "=" + value);
  std::vector<char*> argv, envp;
  for (std::string& t : texts) argv.push_back(t.data());
  for (std::string& t : envTexts) envp.push_back(t.data());
  argv.push_back(nullptr);
  envp.push_back(nullptr);
  const pid_t pid = fork();
  if (pid == 0) {
    const int none = open("/dev/null", O_RDONLY);
    dup2(none, 0);
    dup2(slave, 1);
    dup2(slave, 2);
    execve(argv[0], argv.data(), envp.data());
    _exit(127);
  }
  close(slave);
  std::string got;
  char buf[4096];
  for (;;) {
    pollfd p{master, POLLIN, 0};
    if (poll(&p, 1, 20000) <= 0) break;  // nothing for 20 s: the test fails below
    const ssize_t n = read(master, buf, sizeof buf);
    if (n <= 0) break;                  // the door has ended: its side of the pty is closed
    got.append(buf, static_cast<size_t>(n));
  }
  int status = 0;
  waitpid(pid, &status, 0);
  close(master);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  return got;
}

// Started by hand, the door draws its screen on the terminal before it reads
// the environment: the note about PATH goes on a fresh line below the screen,
// and the screen is drawn again after it, so the two are not written over
// each other.
TEST(DoorCommandLine, NoteOnATerminalKeepsALineOfItsOwn) {
  SampleHost host = MakeSampleHost();
  const std::string terminal = RunDoorOnTerminal(host, LocalJohn, {{"PATH", "/usr/bin:/bin"}});
  const size_t note = terminal.find("norda: PATH=/usr/bin:/bin lies on no mapped drive");
  ASSERT_GT(note, terminal.find("\x1b[2J")) << terminal;  // the screen came first
  EXPECT_EQ(terminal[note - 1], '\n') << "the note starts inside a line";
  const size_t redrawn = terminal.find("\x1b[2J", terminal.find('\n', note));
  ASSERT_NE(redrawn, std::string::npos) << "no screen after the note";
  EXPECT_NE(terminal.find("DOS", redrawn), std::string::npos) << "the door's message is not on the screen after it";
}

TEST(LocalSession, FirstCallCreatesTheFilesAndLeavesCleanly) {
  SampleHost host = MakeSampleHost();
  std::string pidBefore = PidFile(host);
  // The keys are used up in order: the filler goes to the new-user help, V shows the version, and
  // G leaves the door.
  DoorRun run = RunDoor(host, LocalJohn, NewUserHelpKeys + "V\rG\r");
  ASSERT_EQ(run.Result.ExitCode, 0) << run.Result.Output;
  EXPECT_NE(run.Screen.find("  Returning to board ..."), std::string::npos) << run.Screen;

  std::string settings = ReadHostFile(SamplePath(host, "GT/LINES/NORDA.CTL"));
  // Two records of 220 bytes are the least a first call leaves: the revision record and the
  // caller's own. The later reads at fixed offsets depend on this size.
  ASSERT_GE(settings.size(), 440u);
  // The byte 9 is the length of "revision5", so length and text together fill the ten bytes from
  // offset 1.
  EXPECT_EQ(settings.substr(1, 10), std::string("\x09revision5"));
  std::string john = SettingsRecordOf(settings, "JOHN DOE");
  ASSERT_FALSE(john.empty());
  EXPECT_EQ(john[64], 0) << "Online is back to 0";

  std::string log = LogOf(host);
  EXPECT_NE(log.find("creating ["), std::string::npos);
  EXPECT_NE(log.find("JOHN DOE~"), std::string::npos);
  EXPECT_NE(log.find(" [NORDA 1.0]"), std::string::npos);
  EXPECT_NE(log.find("V)ersion"), std::string::npos);
  // The caller typed G, yet the log names the command Q)uit: both keys leave the door.
  EXPECT_NE(log.find("Q)uit"), std::string::npos);
  EXPECT_NE(GtLogOf(host).find("   ; LOGOFF VIA NORDA"), std::string::npos);
  EXPECT_FALSE(fs::exists(SamplePath(host, "NORDA1.WRK")));
  // The file must end up exactly as it was before the door started, whatever it held during the
  // run.
  EXPECT_EQ(PidFile(host), pidBefore);
}

// The host's log-off line that cannot be written is an error of its own,
// told like any other, and the door still leaves whole.
TEST(LocalSession, LogoffLineThatCannotBeWrittenIsFatal) {
  SampleHost host = MakeSampleHost();
  const std::string gtLog = SamplePath(host, "GT/LOGS/GT.LOG");
  fs::remove(gtLog);
  fs::create_symlink("/dev/full", gtLog);  // opens for appending, and every write finds the disk full
  std::string pidBefore = PidFile(host);
  DoorRun run = RunDoor(host, LocalJohn, NewUserHelpKeys + "G\r");
  const std::string fatal = "fatal error: i/o [101] file [C:\\GT\\LOGS\\GT.LOG]";
  EXPECT_NE(run.Screen.find(fatal), std::string::npos) << run.Screen;
  EXPECT_NE(LogOf(host).find(fatal), std::string::npos) << LogOf(host);
  EXPECT_NE(run.Screen.find("  Returning to board ..."), std::string::npos) << run.Screen;
  EXPECT_FALSE(fs::exists(SamplePath(host, "NORDA1.WRK")));
  EXPECT_EQ(PidFile(host), pidBefore);
}

TEST(LocalSession, SecondCallShowsBannerVersionAndGoodbye) {
  SampleHost host = MakeSampleHost();
  // This run is there for its side effect: it gives the caller a settings record, so the next run
  // skips the new-user help and needs no filler keys.
  RunDoor(host, LocalJohn, NewUserHelpKeys + "G\r");
  DoorRun run = RunDoor(host, LocalJohn, "V\rG\r");
  ASSERT_EQ(run.Result.ExitCode, 0);
  for (const char* text : {"NORDA 1.0", "Standby, ", "  Time left: ", "Hang loose while I clean up my mess ...",
                           "  Returning to board ..."}) {
    EXPECT_NE(run.Screen.find(text), std::string::npos) << text << "\n" << run.Screen;
  }
}

TEST(LocalSession, DoorOptionsChangeExitCodeAndLog) {
  SampleHost host = MakeSampleHost();
  EXPECT_EQ(RunDoor(host, {"H", "C:", "XXL-JOHN", "DOE", "X"}, NewUserHelpKeys + "G\r").Result.ExitCode, 1);
  // The exit code of 1 belongs to the H option, not to the first call or to the key used to leave:
  // here a known caller quits with Q.
  EXPECT_EQ(RunDoor(host, {"H", "C:", "XXL-JOHN", "DOE", "X"}, "Q\r").Result.ExitCode, 1);

  // The runs above left a log behind. It has to go first, or its absence after the next runs would
  // prove nothing.
  fs::remove(SamplePath(host, "GT/LOGS/NORDA1.LOG"));
  EXPECT_EQ(RunDoor(host, {"o", "C:", "XXL-JOHN", "DOE", "X"}, "V\rQ\r").Result.ExitCode, 0);
  EXPECT_FALSE(fs::exists(SamplePath(host, "GT/LOGS/NORDA1.LOG")));

  // GT.LOG grows from run to run, so the old length marks where the lines of the next run begin.
  std::string gtLogBefore = GtLogOf(host);
  // With P the commands are logged in GT.LOG instead of the door's own log, and the logoff line
  // that a plain run adds there is left out.
  RunDoor(host, {"P", "C:", "XXL-JOHN", "DOE", "X"}, "V\rG\r");
  std::string added = GtLogOf(host).substr(gtLogBefore.size());
  EXPECT_NE(added.find("   ; V)ersion"), std::string::npos) << added;
  EXPECT_EQ(added.find("LOGOFF VIA NORDA"), std::string::npos);
  EXPECT_FALSE(fs::exists(SamplePath(host, "GT/LOGS/NORDA1.LOG")));
}

TEST(DropFileSession, LocalDropFileRunsTheMenu) {
  SampleHost host = MakeSampleHost();
  // LOCAL stands where a remote caller's line has its speeds, and it makes this a session without
  // a com port.
  WriteHostFile(SamplePath(host, "GT/GTUSER.BBS"), "1 JOHN DOE ZZ LOCAL ANSI X 60 90 9:05\r\n");
  DoorRun run = RunDoor(host, {"-", "C:"}, NewUserHelpKeys + "V\rG\r");
  ASSERT_EQ(run.Result.ExitCode, 0) << run.Screen;
  EXPECT_NE(LogOf(host).find("V)ersion"), std::string::npos);
}

TEST(DropFileSession, RemoteCallerWithoutUsableLineEndsWithComError) {
  SampleHost host = MakeSampleHost();
  WriteHostFile(SamplePath(host, "GT/GTUSER.BBS"), "1 JOHN DOE ZZ 38400,14400 ANSI X 60 90 9:05\r\n");
  // Emptying NORDA_COM1 leaves com1 without a line behind it, so opening the port must fail. Of
  // the two speeds in the drop file, the message names the first, 38400.
  DoorRun run = RunDoor(host, {"-", "C:"}, "G\r", {{"NORDA_COM1", ""}});
  EXPECT_EQ(run.Result.ExitCode, 0);
  EXPECT_NE(run.Screen.find("fatal error: cannot open com1 at 38400 (error "), std::string::npos) << run.Screen;
  EXPECT_FALSE(fs::exists(SamplePath(host, "NORDA1.WRK")));
}

TEST(BadHostFiles, EachEndsWithItsFatalText) {
  struct Case {
    const char* name;
    const char* file;        // below the sample root
    std::string contents;    // replaces the file; "" deletes it
    const char* fatalText;
  } cases[] = {
      {"separator off", "GT/NORDA.CNF", SeparatorOneColumnOff(), "not proper format [  7 | A | BAD"},
      {"number 510", "GT/NORDA.CNF", ConfLine("510", 'A', "BIG", "C:\\GT\\MSG\\MAIN"),
       "invalid conf number [510 | A | BIG"},
      {"number twice", "GT/NORDA.CNF",
       ConfLine("7", 'Z', "ONE", "C:\\GT\\MSG\\MAIN") + ConfLine("7", 'Z', "TWO", "C:\\GT\\MSG\\SYSOP"),
       "conf number in use [  7 | Z | TWO"},
      {"no main board", "GT/NORDA.CNF", ConfLine("1", 'A', "SYSOP", "C:\\GT\\MSG\\SYSOP"),
       "main message base [C:\\GT\\MSG\\MAIN] not specified as conf"},
      {"no sysop board", "GT/NORDA.CNF", ConfLine("1", 'A', "MAIN", "C:\\GT\\MSG\\MAIN"),
       "sysop message base [C:\\GT\\MSG\\SYSOP] not specified as conf"},
      {"other settings format", "GT/LINES/NORDA.CTL", std::string(1, 26) + "\x09revision4" + std::string(209, '\0'),
       "norda.ctl found [revision4] expected [revision5]"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case gets its own host, because a damaged file left from one case would end the next
    // run with the wrong message.
    SampleHost host = MakeSampleHost();
    WriteHostFile(SamplePath(host, c.file), c.contents);
    // The file is read back once it is in place, so the later comparison is between two states of
    // the disk.
    std::string before = ReadHostFile(SamplePath(host, c.file));
    DoorRun run = RunDoor(host, LocalJohn, "G\r");
    EXPECT_EQ(run.Result.ExitCode, 0);
    EXPECT_NE(run.Screen.find(std::string("fatal error: ") + c.fatalText), std::string::npos) << run.Screen;
    EXPECT_NE(LogOf(host).find(std::string("fatal error: ") + c.fatalText), std::string::npos);
    // The door must refuse a bad file without repairing or rewriting it. This matters most for
    // NORDA.CTL, which it updates in a normal run.
    EXPECT_EQ(ReadHostFile(SamplePath(host, c.file)), before);
    EXPECT_FALSE(fs::exists(SamplePath(host, "NORDA1.WRK")));
  }
}

TEST(BadHostFiles, UnknownCallerAndEmptyDropFile) {
  SampleHost host = MakeSampleHost();
  DoorRun stranger = RunDoor(host, {"-", "C:", "XXL-NOBODY", "KNOWN", "X"}, "G\r");
  // The hash code itself is not part of the test, so the text before it and the text after it are
  // looked for separately.
  EXPECT_NE(stranger.Screen.find("fatal error: cannot find hash code ["), std::string::npos) << stranger.Screen;
  EXPECT_NE(stranger.Screen.find("] in user.ctl"), std::string::npos);

  WriteHostFile(SamplePath(host, "GT/GTUSER.BBS"), "");
  DoorRun empty = RunDoor(host, {"-", "C:"}, "G\r");
  EXPECT_NE(empty.Screen.find("fatal error: eof [C:\\GT\\GTUSER.BBS]"), std::string::npos) << empty.Screen;
}

TEST(UserStore, HashTwinIsFoundByFollowingTheProbeSequence) {
  SampleHost host = MakeSampleHost();
  DoorRun run = RunDoor(host, {"-", "C:", "XXL-TWIN", "PAA", "X"}, NewUserHelpKeys + "G\r");
  ASSERT_EQ(run.Result.ExitCode, 0);
  // The city is not on the command line, so seeing it beside the name shows that the door reached
  // this caller's own record and not that of his twin.
  EXPECT_NE(run.Screen.find("TWIN PAA~Twin City"), std::string::npos) << run.Screen;
}

TEST(UserStore, BoardFilesAreCreatedOnlyWhereMissing) {
  SampleHost host = MakeSampleHost();
  // This board starts with a USER_MSG.CTL but no index. Its bytes are kept to show that adding the
  // missing file leaves the existing one alone.
  std::string ctlOnly = ReadHostFile(SamplePath(host, "GT/MSG/CTLONLY/USER_MSG.CTL"));
  RunDoor(host, LocalJohn, NewUserHelpKeys + "G\r");
  std::string log = LogOf(host);
  EXPECT_NE(log.find("creating [C:\\GT\\MSG\\CTLONLY\\USER_MSG.IDX]"), std::string::npos) << log;
  EXPECT_EQ(log.find("creating [C:\\GT\\MSG\\CTLONLY\\USER_MSG.CTL]"), std::string::npos);
  EXPECT_NE(log.find("creating [C:\\GT\\MSG\\PRIVMAIL\\USER_MSG.CTL]"), std::string::npos);
  EXPECT_EQ(ReadHostFile(SamplePath(host, "GT/MSG/CTLONLY/USER_MSG.CTL")), ctlOnly);
  // A new index has a fixed size of 3024 bytes, and the new control file beside it is 16 zero
  // bytes.
  EXPECT_EQ(ReadHostFile(SamplePath(host, "GT/MSG/PRIVMAIL/USER_MSG.IDX")).size(), 504u * 6);
  EXPECT_EQ(ReadHostFile(SamplePath(host, "GT/MSG/PRIVMAIL/USER_MSG.CTL")), std::string(16, '\0'));
}

// A board's two user files are each made where missing, or too short to
// hold their header, as a door killed while making them leaves them; every
// Join of those boards then works.
TEST(UserStore, EachBoardUserFileIsMadeOnItsOwnAndEveryJoinThenWorks) {
  SampleHost host = MakeSampleHost();
  fs::remove(SamplePath(host, "GT/MSG/FIDONET/USER_MSG.CTL"));      // the index alone
  WriteHostFile(SamplePath(host, "GT/MSG/EUROCHAT/USER_MSG.IDX"), "");  // an index made but not filled
  std::string euroChatUsers = ReadHostFile(SamplePath(host, "GT/MSG/EUROCHAT/USER_MSG.CTL"));
  std::string fidoNetIndex = ReadHostFile(SamplePath(host, "GT/MSG/FIDONET/USER_MSG.IDX"));
  // Conferences 11 FIDONET, 14 CTLONLY (no index), 21 INTLMAIL (neither
  // file) and 22 EUROCHAT.
  std::vector<ReplyMessage> joins;
  for (const char* conference : {"11", "14", "21", "22"}) {
    ReplyMessage join;
    join.To = "VELKO";
    join.Conference = conference;
    join.Subject = "ADD";
    join.Blocks = "1";
    joins.push_back(join);
  }
  PlaceReplyPacket(host, ReplyMessageFile("NORDATST", joins));
  DoorRun run = RunPrepackUpload(host);
  ASSERT_EQ(run.Result.ExitCode, 0) << run.Screen;

  std::string log = LogOf(host);
  for (const char* made : {"FIDONET\\USER_MSG.CTL", "CTLONLY\\USER_MSG.IDX", "INTLMAIL\\USER_MSG.IDX",
                           "INTLMAIL\\USER_MSG.CTL", "EUROCHAT\\USER_MSG.IDX"}) {
    EXPECT_NE(log.find(std::string("creating [C:\\GT\\MSG\\") + made + "]"), std::string::npos) << made << "\n" << log;
  }
  for (const char* kept : {"FIDONET\\USER_MSG.IDX", "CTLONLY\\USER_MSG.CTL", "EUROCHAT\\USER_MSG.CTL"}) {
    EXPECT_EQ(log.find(std::string("creating [C:\\GT\\MSG\\") + kept + "]"), std::string::npos) << kept;
  }
  EXPECT_EQ(ReadHostFile(SamplePath(host, "GT/MSG/EUROCHAT/USER_MSG.CTL")).substr(0, euroChatUsers.size()),
            euroChatUsers);
  EXPECT_EQ(ReadHostFile(SamplePath(host, "GT/MSG/FIDONET/USER_MSG.IDX")).size(), fidoNetIndex.size());
  for (const char* conference : {"(11) FIDONET", "(14) CTLONLY", "(21) INTLMAIL", "(22) EUROCHAT"}) {
    EXPECT_NE(run.Screen.find(std::string("Joined conference ") + conference + "."), std::string::npos)
        << conference << "\n" << run.Screen;
  }
  std::string caller = CallerReport(host, "JOHN DOE");
  for (const char* board : {"C:\\GT\\MSG\\FIDONET: member", "C:\\GT\\MSG\\CTLONLY: member",
                            "C:\\GT\\MSG\\INTLMAIL: member", "C:\\GT\\MSG\\EUROCHAT: member"}) {
    EXPECT_NE(caller.find(board), std::string::npos) << board << "\n" << caller;
  }
}

// A record is given to a new caller only when its caller has left without
// having downloaded or uploaded anything.
TEST(UserStore, NewCallerTakesOnlyTheRecordOfACallerWhoNeitherDownloadedNorUploaded) {
  SampleHost host = MakeSampleHost();
  RunDoor(host, {"-", "C:", "XXL-MARY", "MINOR", "X"}, NewUserHelpKeys + "G\r");
  ReplyMessage reply;
  reply.Subject = "Only an upload";
  reply.Text = QwkText({"and no packet yet"});
  PlaceReplyPacket(host, ReplyMessageFile("NORDATST", {reply}));
  ASSERT_EQ(RunPrepackUpload(host).Result.ExitCode, 0);
  RunDoor(host, {"-", "C:", "XXL-SAM", "SYSOP", "X"}, NewUserHelpKeys + "G\r");
  std::string settings = ReadHostFile(SamplePath(host, "GT/LINES/NORDA.CTL"));
  EXPECT_EQ(settings.size(), 3u * 220);
  EXPECT_FALSE(SettingsRecordOf(settings, "SAM SYSOP").empty());
  EXPECT_TRUE(SettingsRecordOf(settings, "MARY MINOR").empty());
  std::string john = SettingsRecordOf(settings, "JOHN DOE");
  ASSERT_FALSE(john.empty()) << "the upload-only caller keeps the record";
  EXPECT_EQ(john[56], 1) << "MessagesUploaded";
}

TEST(UserStore, SpecialPersonGetsTheBoardOfHisLine) {
  SampleHost host = MakeSampleHost();
  const std::vector<std::string> pat = {"-", "C:", "XXL-PAT", "SPECIAL", "X"};
  RunDoor(host, pat, NewUserHelpKeys + "G\r");
  // The first run used up the new-user help, so this one starts as a known caller's session and G
  // alone ends it.
  DoorRun run = RunDoor(host, pat, "G\r");
  ASSERT_EQ(run.Result.ExitCode, 0);
  EXPECT_NE(run.Screen.find("Special person: (30) LO/C:\\GT\\MSG\\SPECIAL ..."), std::string::npos) << run.Screen;
}

TEST(PrepackRun, PacketFolderMayBeGivenAsAHostPath) {
  SampleHost host = MakeSampleHost();
  fs::create_directories(host.Root + "/OutBox");
  // XXD- in place of XXL- makes this a download run, with the target folder as the fifth
  // parameter. It needs no menu command: the door builds the packet, copies it and leaves by
  // itself.
  DoorRun run = RunDoor(host, {"-", "C:", "XXD-JOHN", "DOE", host.Root + "/OutBox"}, NewUserHelpKeys);
  ASSERT_EQ(run.Result.ExitCode, 0) << run.Screen;
  EXPECT_TRUE(fs::exists(host.Root + "/OutBox/NORDATST.QWK"));
  // The local copy carries the packet alone: the caller's tagged files stay listed.
  EXPECT_TRUE(fs::exists(SamplePath(host, "GT/GT_TAG.LST")));
  EXPECT_EQ(GtLogOf(host).find("TOOLS.ZIP"), std::string::npos) << GtLogOf(host);
}

TEST(HelpViewer, ShowsOneSectionAndStopsAtTheNextDirectiveOrABreakKey) {
  // The display polls for a key after each line and drops one that is not
  // a break key: the x keys are eaten there, one per line read.
  const std::string helpFile = "intro\r\n$main\r\nline one\r\nline two\r\n$Main\r\ncapital\r\n";
  struct Case {
    const char* name;
    std::string keys;
    std::vector<const char*> shown, hidden;
  } cases[] = {
      {"H shows the section up to the next directive", "H\rxxxG\r", {"line one", "line two"}, {"capital", "^K"}},
      {"? shows it too", "?\rxxxG\r", {"line one", "line two"}, {"capital"}},
      {"a blank breaks it off", "H\r G\r", {"line one", "^K"}, {"line two"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SampleHost host = MakeSampleHost();
    WriteHostFile(SamplePath(host, "GT/LINES/NORDA.HLP"), helpFile);
    // In the first case the three x keys match the three lines read: "line one", "line two" and
    // the "$Main" that ends the section, so G reaches the menu. In the last case the blank is met
    // after "line one" and breaks off the display, and G follows at once.
    DoorRun run = RunDoor(host, LocalJohn, c.keys);
    ASSERT_EQ(run.Result.ExitCode, 0);
    // The help file has no $newuser section, so a first call gets this notice instead of a
    // display. That is why the keys begin with the menu command and carry no filler for it.
    EXPECT_NE(run.Screen.find("$newuser help directive not found"), std::string::npos) << run.Screen;
    for (const char* text : c.shown) EXPECT_NE(run.Screen.find(text), std::string::npos) << text << "\n" << run.Screen;
    for (const char* text : c.hidden) EXPECT_EQ(run.Screen.find(text), std::string::npos) << text << "\n" << run.Screen;
    // The section name is logged in all three cases, also when the key was ? or the display was
    // broken off.
    EXPECT_NE(LogOf(host).find("H)elp [$main]"), std::string::npos);
  }

  SampleHost host = MakeSampleHost();
  // With no help file there is no display to take keys, so H and G follow each other without
  // filler.
  fs::remove(SamplePath(host, "GT/LINES/NORDA.HLP"));
  DoorRun missing = RunDoor(host, LocalJohn, "H\rG\r");
  EXPECT_NE(missing.Screen.find("Help file not found"), std::string::npos) << missing.Screen;
}

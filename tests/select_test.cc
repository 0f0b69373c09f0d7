// S)elect over the line, driven by a scripted caller on a sample host with
// 31 conferences for JOHN DOE (the sample's 19 and twelve on a network
// without a netmail conference): the list screen and its pages byte for
// byte, the cells that J, U, L and F rewrite, the message line, and what
// reaches the board files and NORDA.CTL.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

#include "tests/caller_line.h"
#include "tests/program_runner.h"
#include "tools/gthost/board_writer.h"
#include "tools/gthost/host_files.h"
#include "tools/gthost/sample_boards.h"

namespace {

const std::string SelectPrompt = "\x1b[33m)elp \x1b[36mQ\x1b[33m)uit: \x1b[0m";
const std::string FilterPrompt = "] for all or two letter network ID: \x1b[0m";
const std::string ContinueEnd = " to continue: \x1b[0m";
const std::string Rule(78, '\xC4');
const std::string ListHead =
    "\x1b[2J\x1b[1m\x1b[33mNum Net/Conference   High  LstRd Flags  Num Net/Conference   High  LstRd Flags\r\n"
    "\x1b[31m" + Rule + "\x1b[0m\x1b[1m\r\n";
const std::string ListFoot = "\x1b[31m" + Rule + "\x1b[0m\x1b[1m\r\n";
const std::string MessageLine = "\x1b[22;1H\x1b[2K";

std::string At(int row, int column) { return "\x1b[" + std::to_string(row) + ";" + std::to_string(column) + "H"; }

// A board directory: a board before the first group, a comment and an
// empty line, groups of levels E, B (above a caller of level C), D and C, a
// "*" board with ",0" after its folder, removed characters, a description
// past 52 characters, a board no conference offers, a folder in small
// letters, and boards above the caller's level.
const std::vector<std::string> BoardDirectory = {
    " Boards of this system",
    "E C:\\GT\\MSG\\MAIN General {talk} [all callers]",
    "",
    ".E Here at home",
    "*E C:\\GT\\MSG\\SYSOP,0 To the sysop",
    "D C:\\GT\\MSG\\BIG Big board ~with$ %marks& removed",
    "E C:\\GT\\MSG\\GONE A board nobody offers",
    "B C:\\GT\\MSG\\PRIVATE Not for level C",
    "E C:\\GT\\MSG\\ARCHIVE 0123456789012345678901234567890123456789012345678901234567",
    ".B Not counted",
    "B C:\\GT\\MSG\\SPECIAL Hidden as well",
    ".D Networks",
    "C c:\\gt\\msg\\fidonet Netmail of the network",
    ".C Level C",
    "C C:\\GT\\MSG\\INTLCHAT Chat"};

// The sample's conferences whose boards the tests read, as NORDA.CNF has
// them: for JOHN DOE 19 of them (30 and 40 are withdrawn by level).
bool KeptConference(const std::string& line) {
  static const std::vector<int> kept = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 20, 21, 30, 40, 300, 509};
  if (line.size() < 5 || line[4] != '|') return true;  // a key or comment line
  return std::find(kept.begin(), kept.end(), std::stoi(line.substr(0, 3))) != kept.end();
}

std::string Lines(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& line : lines) text += line + "\r\n";
  return text;
}

// The sample with only the conferences above, and twelve more: 400 to 411,
// EXTRA01 to EXTRA12 on network XN, two messages each. DN names no network,
// so XN's netmail goes nowhere. JOHN DOE has used the door before.
SampleHost SelectHost(const std::vector<std::string>& options) {
  SampleHost host = MakeSampleHost(options);
  std::string cnfPath = SamplePath(host, "GT/NORDA.CNF");
  std::vector<std::string> cnf;
  std::istringstream sample(ReadHostFile(cnfPath));
  for (std::string line; std::getline(sample, line);) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.rfind("DN=", 0) == 0) line = "DN=ZZ";
    if (KeptConference(line)) cnf.push_back(line);
  }
  for (unsigned k = 1; k <= 12; ++k) {
    std::string name = std::string("EXTRA") + (k < 10 ? "0" : "") + std::to_string(k);
    gthost::BoardSpec board;
    board.folder = "C:\\GT\\MSG\\" + name;
    for (int m = 0; m < 2; ++m) {
      gthost::BoardMessage message;
      message.header = {0, 0, "SAM SYSOP", "All", "Extra " + std::to_string(m), " 6-01-94", 0, "12:00", 4};
      message.text = {"Extra board message."};
      board.messages.push_back(message);
    }
    gthost::WriteBoard(host.Root, board, {}, gthost::TextMode::Both);
    cnf.push_back(gthost::ConferenceLineText({399 + k, 'E', name, "XN", board.folder, ""}));
  }
  WriteHostFile(cnfPath, Lines(cnf));
  WriteHostFile(SamplePath(host, "GT/GTMDIR.BBS"), Lines(BoardDirectory));
  WriteHostFile(SamplePath(host, "GT/LINES") + "/NORDA.CTL", SettingsFileFor('Z'));
  return host;
}

struct SelectCall {
  explicit SelectCall(const std::vector<std::string>& options = RemoteCaller)
      : Host(SelectHost(options)), Door(StartDoorOnLine(Host)) {}
  SampleHost Host;
  Line Door;
  size_t Mark = 0;

  // Types keys and gives what the door sent until `until` arrived.
  std::string Send(const std::string& keys, const std::string& until) {
    Mark = Door.Received.size();
    Type(Door, keys);
    EXPECT_TRUE(ReadUntil(Door, until, Mark)) << Door.Received.substr(Mark);
    return Door.Received.substr(Mark);
  }
  // From the main menu to the list of all conferences.
  void OpenList() {
    EXPECT_TRUE(ReadUntil(Door, MenuPrompt));
    Send("s\r", FilterPrompt);
    Send("\r", SelectPrompt);
  }
  // Quit at the main menu.
  void QuitDoor() {
    Type(Door, "q\r");
    EXPECT_EQ(FinishDoor(Door), 0);
  }
  // Quit Select, then the door.
  void Leave() {
    Send("q\r", MenuPrompt);
    QuitDoor();
  }
  std::string Inspect(const std::string& what) {
    ProgramRun run;
    run.Env = Host.Env;
    run.Args = {what, Host.Root, "JOHN DOE"};
    return RunProgram(BuiltProgram("gthost"), run).Output;
  }
};

void ExpectHas(const std::string& bytes, const std::string& part) {
  EXPECT_NE(bytes.find(part), std::string::npos) << "missing: " << part << "\nin: " << bytes;
}
void ExpectLacks(const std::string& bytes, const std::string& part) {
  EXPECT_EQ(bytes.find(part), std::string::npos) << "present: " << part << "\nin: " << bytes;
}

}  // namespace

TEST(Select, ListScreenPagesOf30InTwoColumns) {
  SelectCall call;
  ASSERT_TRUE(ReadUntil(call.Door, MenuPrompt));
  std::string intro = call.Send("s\r", FilterPrompt);
  ExpectHas(intro, "\r\n\x1b[1m\x1b[33mSelect conferences\r\n\x1b[31m" + std::string(18, '\xC4') +
                       "\r\n\x1b[0mThis function allows you to list conferences available on this board.\r\n"
                       "\r\n\x1b[1m\x1b[33mNetworks: \x1b[36mLO FN IN XN \r\n\r\n\x1b[36mJ\x1b[33m)oined ");

  std::string first = call.Send("\r", SelectPrompt);
  // Row 3: position 0 on the left, position 15 (conference 20, left by the
  // caller) on the right; row 17 ends the left half at position 14 and the
  // right half at 29 (EXTRA12).
  ExpectHas(first, ListHead + "  0  LO/MAIN      " "     30" "      0  " "ALL" + At(3, 41) +
                       " 20  IN/INTLCHAT  " "      5" "      0  " "---" + At(3, 41) + "\r\n" +
                       "  1  LO/SYSOP     " "      5" "      2  " "ALL" + At(4, 41));
  ExpectHas(first, " 14  LO/CTLONLY   " "      2" "      0  " "---" + At(17, 41) +
                       "411  XN/EXTRA12   " "      2" "      0  " "---" + At(17, 41) + "\r\n" + ListFoot +
                       "\x1b[20;1H\x1b[2K\x1b[1m\x1b[36mD\x1b[33m)etails \x1b[36mN\x1b[33m)ext ");
  ExpectLacks(first, "LASTCONF");

  // Position 30 alone at the top of the left half, the other cells empty.
  std::string second;
  for (int r = 0; r < 15; ++r) {
    if (r == 0) second += "509  LO/LASTCONF  " "      1" "      0  " "---";
    second += At(r + 3, 41) + At(r + 3, 41) + "\r\n";
  }
  ExpectHas(call.Send("n\r", SelectPrompt), ListHead + second + ListFoot + "\x1b[20;1H");
  // Enter alone is N: past the last position back to the first page.
  ExpectHas(call.Send("\r", SelectPrompt), ListHead + "  0  LO/MAIN ");
  // P from the first page goes to the last.
  ExpectHas(call.Send("p\r", SelectPrompt), ListHead + "509  LO/LASTCONF");
  ExpectHas(call.Send("p\r", SelectPrompt), ListHead + "  0  LO/MAIN ");
  // Help, then the list again.
  std::string help = call.Send("h\r", ContinueEnd);
  ExpectHas(help, "Select commands");
  ExpectHas(call.Send("\r", SelectPrompt), ListHead);
  call.Leave();
}

TEST(Select, ChangesRewriteOnlyTheirCellsAndReachTheFiles) {
  SelectCall call;
  call.OpenList();

  // Join of a conference that needs validation: PND in row 11, then the
  // board's colour welcome screen and the list again.
  std::string joined = call.Send("j 8\r", ContinueEnd);
  ExpectHas(joined, "\r\n" + MessageLine + "\x1b[1m\x1b[33mJoined conference (8) VALIDATE.\r\n\x1b[37m" + At(11, 35) +
                        "PND\x1b[0m\x1b[2J");
  ExpectHas(joined, "\x1b[2J\x1b[1;36mThe VALIDATE board needs the sysop's approval.\x1b[0m\r\n");
  ExpectHas(call.Send("\r", SelectPrompt), ListHead);

  std::string left = call.Send("u 3\r", SelectPrompt);
  ExpectHas(left, "\r\n" + MessageLine + "\x1b[1m\x1b[33mUnjoined conference (3) BIG.\r\n\x1b[37m" + At(6, 35) +
                      "---\x1b[20;1H");
  ExpectHas(call.Send("u 0\r", SelectPrompt),
            MessageLine + "\x1b[1m\x1b[31mI'm sorry, but you are not authorized to unjoin (0) MAIN.\r\n\x1b[20;1H");

  // Last read, prompted: both prompts on the message line, then the cell.
  ExpectHas(call.Send("l\r", "conference: \x1b[0m"),
            "\r\n" + MessageLine + "\x1b[1m\x1b[33mChange last read pointer for conference: \x1b[0m");
  ExpectHas(call.Send("9\r", "': \x1b[0m"),
            MessageLine + "\x1b[1m\x1b[33mNew last read pointer for conference 'ARCHIVE': \x1b[0m");
  ExpectHas(call.Send("150\r", SelectPrompt), "\x1b[1m\x1b[37m" + At(12, 28) + "  150" + MessageLine + "\x1b[20;1H");
  // A number no message can have is not taken.
  std::string tooHigh = call.Send("l 9 65536\r", SelectPrompt);
  ExpectHas(tooHigh, "\r\n" + MessageLine + "\x1b[20;1H");
  ExpectLacks(tooHigh, At(12, 28));
  ExpectHas(call.Send("l x\r", SelectPrompt),
            MessageLine + "\x1b[1m\x1b[31mI'm sorry, but conference (0) does not exist.\x1b[20;1H");

  // Flag, prompted: the ScanFlag choices; 6 keeps its two low bits (Y/A).
  call.Send("f\r", "conference: \x1b[0m");
  ExpectHas(call.Send("12\r", "Choice? \x1b[0m"),
            MessageLine + "\x1b[1m\x1b[33m[\x1b[36m0\x1b[33m] Skip  [\x1b[36m1\x1b[33m] For you  [\x1b[36m2"
                          "\x1b[33m] For you and \"All\"  [\x1b[36m3\x1b[33m] All messages  Choice? \x1b[0m");
  ExpectHas(call.Send("6\r", SelectPrompt), "\x1b[1m\x1b[37m" + At(15, 35) + "Y/A" + MessageLine + "\x1b[20;1H");
  // Typed ahead: no prompt; an answer that is no number is NOT.
  std::string typed = call.Send("f 13 x\r", SelectPrompt);
  ExpectHas(typed, "\r\n\x1b[1m\x1b[37m" + At(16, 35) + "NOT" + MessageLine + "\x1b[20;1H");
  ExpectLacks(typed, "Choice?");
  struct Refusal {
    std::string Keys, Text;
  } refusals[] = {
      {"f 8\r", "The sysop must first validate your account on this conference."},
      {"f 11\r", "I'm sorry, but you are not joined in (11) FIDONET."},
      {"f 510\r", "I'm sorry, but conference (510) does not exist."},
  };
  for (const Refusal& r : refusals) {
    SCOPED_TRACE(r.Keys);
    ExpectHas(call.Send(r.Keys, SelectPrompt), "\r\n" + MessageLine + "\x1b[1m\x1b[31m" + r.Text + "\x1b[20;1H");
  }

  // J on a conference joined already: the refusal, and still ALL.
  call.Send("f 10 0\r", SelectPrompt);
  std::string again = call.Send("j 10\r", ContinueEnd);
  ExpectHas(again, "\x1b[1m\x1b[31mI'm sorry, but you are already joined in (10) FIDOCHAT.\r\n\x1b[37m" + At(13, 35) +
                       "ALL");
  call.Send("\r", SelectPrompt);

  // Conference 509 is on the second page: joining it rewrites no cell, and
  // the page shows the change when drawn.
  std::string offPage = call.Send("j 509\r", SelectPrompt);
  ExpectHas(offPage, "Joined conference (509) LASTCONF.\r\n\x1b[20;1H");
  ExpectHas(call.Send("n\r", SelectPrompt), "509  LO/LASTCONF  " "      1" "      0  " "ALL");

  std::string saving = call.Send("q\r", MenuPrompt);
  ExpectHas(saving, "\r\n" + MessageLine + "\x1b[0mSaving changes ...\r\n");
  call.QuitDoor();

  std::string caller = call.Inspect("caller");
  ExpectHas(caller, "conference 8 VALIDATE C:\\GT\\MSG\\VALIDATE: member (slot 185, record 2) last read 0 pending 1");
  ExpectHas(caller, "conference 3 BIG C:\\GT\\MSG\\BIG: left (slot 185, record 1) last read 2990 pending 0 free 1");
  ExpectHas(caller, "conference 0 MAIN C:\\GT\\MSG\\MAIN: member");
  ExpectHas(caller, "conference 9 ARCHIVE C:\\GT\\MSG\\ARCHIVE: member (slot 185, record 1) last read 150 ");
  ExpectHas(caller, "conference 509 LASTCONF C:\\GT\\MSG\\LASTCONF: member (slot 185, record 1) last read 0 ");
  std::string settings = call.Inspect("settings");
  for (const char* flag : {"scan flag 8: ALL", "scan flag 10: ALL", "scan flag 12: Y/A", "scan flag 13: NOT",
                           "scan flag 509: ALL"}) {
    ExpectHas(settings, flag);
  }
}

TEST(Select, FirstPromptFiltersAndHelp) {
  SelectCall call;
  ASSERT_TRUE(ReadUntil(call.Door, MenuPrompt));
  std::string none = call.Send("s q\r", MenuPrompt);
  ExpectHas(none, "\r\n\x1b[1m\x1b[31mNo conferences meet selected search thread.\r\n");
  ExpectLacks(none, "Saving changes");
  ExpectLacks(none, FilterPrompt);

  call.Send("s\r", FilterPrompt);
  std::string help = call.Send("h\r", FilterPrompt);
  ExpectHas(help, "Which conferences to list");
  ExpectHas(help, "Networks: ");
  struct Filter {
    std::string Keys;
    std::vector<std::string> Shown, Hidden;
  } filters[] = {
      {"fn\r", {" 10  FN/FIDOCHAT", " 11  FN/FIDONET"}, {"LO/MAIN", "IN/"}},
      {"s j\r", {"  0  LO/MAIN", "  3  LO/BIG"}, {"LO/LOCALMAIL", "FN/FIDONET", "XN/"}},
      {"s u\r", {"  2  LO/LOCALMAIL", " 11  FN/FIDONET", " 20  IN/INTLCHAT", "400  XN/EXTRA01"}, {"LO/MAIN"}},
  };
  for (const Filter& f : filters) {
    SCOPED_TRACE(f.Keys);
    std::string list = call.Send(f.Keys, SelectPrompt);
    for (const std::string& shown : f.Shown) ExpectHas(list, shown);
    for (const std::string& hidden : f.Hidden) ExpectLacks(list, hidden);
    call.Send("q\r", MenuPrompt);
  }
  call.QuitDoor();
}

TEST(Select, DetailsShowRoutingsAndTheBoardDirectory) {
  SelectCall call;
  call.OpenList();
  std::string routings = call.Send("d\r", ContinueEnd);
  ExpectHas(routings,
            "\x1b[0m\x1b[2J\x1b[33m\x1b[1mNetmail routings\r\n\x1b[31m" + std::string(16, '\xC4') + "\r\n\r\n");
  ExpectHas(routings, "\x1b[1m\x1b[33mNetmail for \x1b[36mLO\x1b[33m directed to \x1b[36mLO/LOCALMAIL \r\n");
  ExpectHas(routings, "Netmail for \x1b[36mFN\x1b[33m directed to \x1b[36mFN/FIDONET   \r\n");
  ExpectHas(routings, "Netmail for \x1b[36mXN\x1b[33m directed to \x1b[36mTRASH CAN\r\n\r\n");

  // For a caller of level C, groups and boards of level B are neither shown
  // nor counted.
  std::string directory = call.Send("\r", ContinueEnd);
  ExpectHas(directory, "\x1b[0m\x1b[2J\x1b[1m\x1b[33mBrdNum Num Net/Conference Description\r\n\x1b[31m" + Rule +
                           "\r\n\x1b[0m\x1b[1m"
                           "   1/1   0  LO/MAIN       General talk all callers\r\n"
                           "   2/1   1  LO/SYSOP      To the sysop\r\n"
                           "   2/2   3  LO/BIG        Big board with marks removed\r\n"
                           "   2/3 ---  --/---------- A board nobody offers\r\n"
                           "   2/4   9  LO/ARCHIVE    0123456789012345678901234567890123456789012345678901\r\n"
                           "   3/1  11  FN/FIDONET    Netmail of the network\r\n"
                           "   4/1  20  IN/INTLCHAT   Chat\r\n\r\n");
  ExpectLacks(directory, "level C");
  ExpectLacks(directory, "Hidden");
  ExpectHas(call.Send("\r", SelectPrompt), ListHead);

  // 23 boards: 21 on the first page, then More; N goes straight back to the list.
  std::vector<std::string> boards;
  for (int b = 1; b <= 23; ++b) {
    boards.push_back("E C:\\GT\\MSG\\BOARD" + std::to_string(b) + " Board " + std::to_string(b));
  }
  WriteHostFile(SamplePath(call.Host, "GT/GTMDIR.BBS"), Lines(boards));
  call.Send("d\r", ContinueEnd);
  std::string page = call.Send("\r", "]: \x1b[0m");
  ExpectHas(page, "  1/21 ---  --/---------- Board 21\r\n\x1b[1m\x1b[33mMore [");
  ExpectLacks(page, "Board 22");
  std::string back = call.Send("n\r", SelectPrompt);
  EXPECT_EQ(back.find(ContinueEnd), std::string::npos) << back;
  ExpectHas(back, ListHead);
  call.Send("d\r", ContinueEnd);
  call.Send("\r", "]: \x1b[0m");
  ExpectHas(call.Send("\r", ContinueEnd), "BrdNum Num Net/Conference Description\r\n\x1b[31m" + Rule +
                                              "\r\n\x1b[0m\x1b[1m  1/22 ---  --/---------- Board 22\r\n");
  call.Send("\r", SelectPrompt);

  // Without GTMDIR.BBS: a line saying so, then back to the list.
  std::remove(SamplePath(call.Host, "GT/GTMDIR.BBS").c_str());
  call.Send("d\r", ContinueEnd);
  ExpectHas(call.Send("\r", ContinueEnd), "\x1b[1m\x1b[31mGTMDIR.BBS not found\r\n\r\n");
  ExpectHas(call.Send("\r", SelectPrompt), ListHead);
  call.Leave();
}

TEST(Select, CallerWithoutAnsiGetsThePlainWelcome) {
  std::vector<std::string> plain = RemoteCaller;
  plain.push_back("--no-ansi");
  SelectCall call(plain);
  const std::string plainPrompt = ")elp Q)uit: ";
  ASSERT_TRUE(ReadUntil(call.Door, "G)oodbye Q)uit: "));
  call.Send("s\r", "network ID: ");
  call.Send("\r", plainPrompt);
  std::string joined = call.Send("j 8\r", " to continue: ");
  ExpectHas(joined, "Joined conference (8) VALIDATE.\r\n" + At(11, 35) + "PND\x1b[0m\x1b[2J"
                    "The VALIDATE board needs the sysop's approval.\r\nYou will be validated within a day.\r\n\r\n");
  call.Send("\r", plainPrompt);
  call.Send("q\r", "G)oodbye Q)uit: ");
  call.QuitDoor();
}

TEST(Select, NumbersPastTheDoorsNumbersNameNoConferenceAndTheHelpExampleJoins) {
  SelectCall call;
  ASSERT_TRUE(ReadUntil(call.Door, MenuPrompt));
  // The help file's example of answers typed ahead reaches the join of 12
  // (which the caller has joined already).
  ExpectHas(ReadHostFile(SamplePath(call.Host, "GT/LINES/NORDA.HLP")), "\"S A J 12\" opens Select");
  ExpectHas(call.Send("s a j 12\r", SelectPrompt), "I'm sorry, but you are already joined in (12) DAMAGED.");
  for (const char* keys : {"j 2147483648\r", "u 2147483648\r", "l 2147483648\r", "f 2147483648 0\r",
                           "f 99999999999999999999 0\r", "f -2147483649 0\r"}) {
    SCOPED_TRACE(keys);
    std::string answer = call.Send(keys, SelectPrompt);
    ExpectHas(answer, "\x1b[1m\x1b[31mI'm sorry, but conference (-1) does not exist.");
  }
  // The largest number the door reads is an ordinary one that names none.
  ExpectHas(call.Send("f 2147483647 0\r", SelectPrompt), "I'm sorry, but conference (2147483647) does not exist.");
  call.Leave();
  ExpectHas(call.Inspect("settings"), "scan flag 0: ALL");
}

// The S)elect command: the conferences listed by membership or network,
// with joining, leaving, the scan flag and the last-read pointer changed
// from the list screen. Prompts and messages go to the message line (row
// 22); the flag and pointer changes rewrite single cells of the list.
#include <string>

#include "common/text.h"
#include "menus/commands.h"
#include "menus/netmail_routings.h"
#include "menus/select_list.h"
#include "msgbase/board_state.h"
#include "platform/dos/dos.h"
#include "session/close_file.h"
#include "session/door_config.h"
#include "session/door_session.h"
#include "session/fatal.h"
#include "session/log.h"
#include "session/node_status.h"
#include "store/membership.h"
#include "store/user_msg.h"
#include "store/user_settings.h"
#include "terminal/help_viewer.h"
#include "terminal/terminal.h"

namespace {

// Runs a Select session: the filter answer builds Selection.List, the list is drawn, and
// one-letter commands act on it until Q. Each question overwrites Input.Answer, so a handler
// converts the conference number before it asks anything further. Join state and pointers are kept
// in Conferences, scan flags in Settings. SaveSettings runs once, after the loop. Displays that
// cover the list, such as help or a board's welcome, are followed by a full redraw.
constexpr uint32_t HighestMessageNumber = 0xFFFF;

std::string Key(const std::string& letter, const std::string& rest) {
  return Ansi.Cyan + letter + Ansi.Yellow + rest;
}

void ShowIntroduction() {
  Print("\r\n" + Ansi.Bold + Ansi.Yellow + "Select conferences\r\n" + Ansi.Red + RepeatChar(18, '\xC4') + "\r\n" +
        Ansi.Reset);
  Print("This function allows you to list conferences available on this board.\r\n");
}

// The filter: the first prompt's answer, "A" for Enter alone.
std::string AskFilter() {
  for (;;) {
    Print("\r\n" + Ansi.Bold + Ansi.Yellow + "Networks: " + Ansi.Cyan + Config.NetworkIds + "\r\n\r\n");
    if (!NextWord()) {
      Print(Key("J", ")oined ") + Key("U", ")njoined ") + Key("H", ")elp ") + Key("Q", ")uit [") +
            Key("ENTER", "] for all or two letter network ID: ") + Ansi.Reset);
      InputLine();
    }
    std::string filter = Input.Answer.empty() ? "A" : Input.Answer;
    if (filter != "H") return filter;
    ShowHelp("$selcon");
  }
}

// ---------------------------------------------------------------- message line

void ShowOnMessageLine(const std::string& text) { Print(Ansi.PromptLine + Ansi.ClearLine + text); }

void ClearMessageLine() { ShowOnMessageLine(""); }

// The answer to a message-line prompt (or the next typed-ahead word); false
// for an empty answer.
bool AskOnMessageLine(const std::string& prompt) {
  // With F, 12 and 3 typed ahead, the flag of conference 12 is set to 3 without a prompt
  // appearing.
  if (!NextWord()) {
    ShowOnMessageLine(Ansi.Bold + Ansi.Yellow + prompt + Ansi.Reset);
    InputLine();
  }
  return !Input.Answer.empty();
}

void Refuse(int kind, int n) { ShowOnMessageLine(Ansi.Bold + Ansi.Red + JoinMessage(kind, n)); }

// A number no conference can have: one too large for the door's numbers.
constexpr int NoConference = -1;

// The conference the answer names: its number, 0 when it is no number, and
// NoConference for digits past the door's numbers, which would otherwise
// read as 0 and act on the main conference.
int AnsweredConference() {
  std::string digits = TrimLeft(Input.Answer);
  if (!digits.empty() && (digits[0] == '-' || digits[0] == '+')) digits.erase(0, 1);
  bool allDigits = !digits.empty() && digits.find_first_not_of("0123456789") == std::string::npos;
  if (allDigits && !IsNumber(Input.Answer)) return NoConference;
  return TextToInt(Input.Answer);
}

// ---------------------------------------------------------------- commands

// The board's WELCOME screen after a join; true when one was shown.
bool ShowBoardWelcome(int n) {
  std::string stem = Conferences[n].BoardFolder + "\\WELCOME.";
  DosFile welcome;
  int opened = DosFileNotFound;
  if (Session.AnsiCaller) opened = DosOpenText(welcome, stem + "CBS");
  if (opened != DosOk) opened = DosOpenText(welcome, stem + "BBS");
  if (opened != DosOk) return false;
  NoteFileName(welcome.Name);
  Print(Ansi.Reset + Ansi.ClearScreen);
  std::string line;
  while (!DosTextEof(welcome)) {
    CheckIo(DosReadLine(welcome, line));
    Print(line);  // a line may be as long as Print takes
    Print("\r\n");
  }
  CloseAfterUse(welcome);
  Print("\r\n");
  WaitForReturn();
  return true;
}

void JoinCommand() {
  if (!AskOnMessageLine("Join conference: ")) return ClearMessageLine();
  int n = AnsweredConference();
  ClearMessageLine();
  Join(n);
  if (!ConferenceExists(n)) return;
  if (Conferences[n].JoinState != NotJoined) {
    SetScanFlag(Settings, n, ScanFlag::All);
    RefreshFlagCell(n, Conferences[n].JoinState == JoinPending ? "PND" : "ALL", false);
  }
  if (!HasDoorOption('W') && ShowBoardWelcome(n)) DrawSelectList();
}

void UnjoinCommand() {
  if (!AskOnMessageLine("Unjoin conference: ")) return ClearMessageLine();
  int n = AnsweredConference();
  ClearMessageLine();
  Unjoin(n);
  if (ConferenceExists(n) && Conferences[n].JoinState == NotJoined) RefreshFlagCell(n, "---", false);
}

void LastReadCommand() {
  if (!AskOnMessageLine("Change last read pointer for conference: ")) return ClearMessageLine();
  int n = AnsweredConference();
  if (!IsNumber(Input.Answer) || !ConferenceExists(n)) return Refuse(JoinNoSuchConference, n);
  ConferenceEntry& entry = Conferences[n];
  if (entry.JoinState == NotJoined) return Refuse(JoinNotJoined, n);
  if (AskOnMessageLine("New last read pointer for conference '" + TrimRight(entry.ConferenceName) + "': ")) {
    int32_t v = TextToInt(Input.Answer);
    // Message numbers are 16-bit: a number outside them is not taken.
    if (IsNumber(Input.Answer) && v >= 0 && static_cast<uint32_t>(v) <= HighestMessageNumber) {
      SetLastRead(n, static_cast<uint16_t>(v));
      entry.LastRead = static_cast<uint16_t>(v);
      RefreshLastReadCell(n);
    }
  }
  ClearMessageLine();
}

void FlagCommand() {
  if (!AskOnMessageLine("Change flag for conference: ")) return ClearMessageLine();
  int n = AnsweredConference();
  if (!ConferenceExists(n)) return Refuse(JoinNoSuchConference, n);
  uint8_t state = Conferences[n].JoinState;
  if (state == JoinPending) {
    return ShowOnMessageLine(Ansi.Bold + Ansi.Red + "The sysop must first validate your account on this conference.");
  }
  if (state == NotJoined) return Refuse(JoinNotJoined, n);
  std::string choices = "[" + Key("0", "] Skip  [") + Key("1", "] For you  [") +
                        Key("2", "] For you and \"All\"  [") + Key("3", "] All messages  Choice? ");
  if (AskOnMessageLine(choices)) {
    SetScanFlag(Settings, n, static_cast<ScanFlag>(TextToInt(Input.Answer) & 3));
    RefreshFlagCell(n, ScanFlagText(GetScanFlag(Settings, n)), true);
  }
  ClearMessageLine();
}

void HelpCommand() {
  bool brokeOff = ShowHelp("$select");
  Print("\r\n");
  if (!brokeOff) WaitForReturn();
  DrawSelectList();
}

void NextPage() {
  Selection.PageStart += SelectPageSize;
  // Going past the last entry wraps to the first page; a list of one page just redraws.
  if (Selection.PageStart > static_cast<int>(Selection.List.size()) - 1) Selection.PageStart = 0;
  DrawSelectList();
}

void PreviousPage() {
  int last = static_cast<int>(Selection.List.size()) - 1;
  // Integer division finds where the last page starts. Using the last index, not the size, matters
  // when pages are exactly full: two full pages give the start of the second, not an empty third.
  if (Selection.PageStart < SelectPageSize) Selection.PageStart = last / SelectPageSize * SelectPageSize;
  else Selection.PageStart -= SelectPageSize;
  DrawSelectList();
}

// Written on row 20, so a refusal on the message line stays readable while the caller picks the
// next command.
void ShowCommandLine() {
  Print("\x1b[20;1H" + Ansi.ClearLine + Ansi.Bold + Key("D", ")etails ") + Key("N", ")ext ") + Key("P", ")rev ") +
        Key("J", ")oin ") + Key("U", ")njoin ") + Key("L", ")stRd ") + Key("F", ")lag ") + Key("H", ")elp ") +
        Key("Q", ")uit: ") + Ansi.Reset);
}

void RunCommandLoop() {
  for (;;) {
    if (!NextWord()) {
      ShowCommandLine();
      InputLine();
    }
    char key = Input.Answer.empty() ? 'N' : AnswerFirst();  // Enter alone pages on
    if (key == 'J' || key == 'U' || key == 'L' || key == 'F') Print("\r\n");
    switch (key) {
      case 'Q': return;
      case 'D': ShowNetmailRoutings(); break;
      case 'H': case '?': HelpCommand(); break;
      case 'N': NextPage(); break;
      case 'P': PreviousPage(); break;
      case 'J': JoinCommand(); break;
      case 'U': UnjoinCommand(); break;
      case 'L': LastReadCommand(); break;
      case 'F': FlagCommand(); break;
      default: break;
    }
  }
}

}  // namespace

void SelectCommand() {
  LogLine("S)elect");
  SetNodeStatus("SELECT MENU");
  Selection = SelectScreen{};
  ShowIntroduction();
  std::string filter = AskFilter();
  // The list shows every board's numbering and the caller's place in it.
  NeedEveryBoardState();
  BuildSelectList(filter);
  if (Selection.List.empty()) {
    Print("\r\n" + Ansi.Bold + Ansi.Red + "No conferences meet selected search thread.\r\n");
    return;
  }
  DrawSelectList();
  RunCommandLoop();
  Print("\r\n" + Ansi.PromptLine + Ansi.ClearLine + Ansi.Reset + "Saving changes ...\r\n");
  SaveSettings();
}

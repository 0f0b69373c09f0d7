// The main menu loop and its dispatch, with the prepack run of one command.
#include "door/main_menu.h"

#include "common/text.h"
#include "door/leave.h"
#include "menus/commands.h"
#include "menus/config_editor.h"
#include "menus/download_command.h"
#include "menus/list_users.h"
#include "menus/reset.h"
#include "menus/sysop_shell.h"
#include "session/door_config.h"
#include "session/door_session.h"
#include "session/log.h"
#include "session/node_status.h"
#include "terminal/help_viewer.h"
#include "terminal/terminal.h"

namespace {

// Built anew for each prompt from the current Ansi texts, because start-up empties the colours for
// a caller without ANSI.
std::string MenuLine() {
  static const char* const Entries[][2] = {{"C", ")onfig "}, {"S", ")elect "},   {"R", ")eset "},
                                           {"L", ")ist "},   {"H", ")elp "},     {"D", ")ownload "},
                                           {"U", ")pload "}, {"G", ")oodbye "}, {"Q", ")uit: "}};
  std::string line = Ansi.Bold;
  for (const auto& entry : Entries) line += Ansi.Cyan + entry[0] + Ansi.Yellow + entry[1];
  return line + Ansi.Reset;
}

void ShowPrepackHeading() {
  std::string rule = RepeatChar(3, '\xC4');
  Print(Ansi.Bold + Ansi.Red + rule + "[PREPACK MODE]" + rule + "\r\n");
  if (Session.RunCommand == 'D') {
    Print(Ansi.Red + "Writing File: " + Host.LocalDownloadDir + "\\" + Config.BbsId + ".QWK\r\n");
  } else if (Session.RunCommand == 'U') {
    Print(Ansi.Red + "Reading File: " + Host.LocalUploadDir + "\\" + Config.BbsId + ".REP\r\n");
  }
}

void ShowVersion() {
  LogLine("V)ersion");
  Print("\r\n" + Ansi.Reset + "NORDA 1.0\r\n");
}

// The carrier watch is off only while UploadCommand runs. The "RZ" answer in Dispatch calls
// UploadCommand directly and leaves the watch as it is.
void Upload() {
  Session.CarrierWatchOff = true;
  UploadCommand();
  Session.CarrierWatchOff = false;
}

// This pass's answer: the run's command in a prepack run, else the next
// word typed ahead or a line read at the menu.
std::string MenuAnswer() {
  if (Session.PrepackMode) {
    ShowPrepackHeading();
    // One character only, so a prepack run can never give the two-letter answer "RZ".
    return std::string(1, Session.RunCommand);
  }
  if (!NextWord()) {
    Print(MenuLine());
    InputLine();
  }
  return Input.Answer;
}

void Dispatch(const std::string& answer) {
  // An empty answer has no first letter to choose by, so EmptyAnswerCode stands in for it.
  switch (answer.empty() ? EmptyAnswerCode : answer[0]) {
    case 'C': ConfigEditor(); break;
    case 'S': SelectCommand(); break;
    case 'R':
      if (answer.size() > 1 && answer[1] == 'Z') UploadCommand();
      else ResetPointers();
      break;
    case 'L': ListUsers(); break;
    case 'H': case '?': ShowHelp("$main"); break;
    case 'D':
      // LeaveDoor does not return. When Download gives false, the menu goes on, or a prepack run
      // leaves by Quit.
      if (Download()) LeaveDoor("G");
      break;
    case 'U': Upload(); break;
    // Only ends the loop in MainMenu; the answer, still held there, then tells LeaveDoor whether
    // this is Goodbye or Quit.
    case 'G': case 'Q': Session.LeaveFlag = true; break;
    case 'V': ShowVersion(); break;
    default: break;
  }
}

}  // namespace

void MainMenu() {
  InstallSysopShell();
  // Declared outside the loop because LeaveDoor needs the last answer. If LeaveFlag is already set
  // on entry it stays empty, which LeaveDoor takes as Quit.
  std::string answer;
  while (!Session.LeaveFlag) {
    SetNodeStatus("MAIN MENU");
    Print("\r\n");
    answer = MenuAnswer();
    Dispatch(answer);
    // A prepack run gets a single pass, whatever its command was; without this the same RunCommand
    // would be dispatched again.
    if (Session.PrepackMode) LeaveDoor("Q");
  }
  LeaveDoor(answer);
}

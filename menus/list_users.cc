// The list of the door's users from NORDA.CTL, a page at a time.
#include "menus/list_users.h"

#include <string>

#include "common/text.h"
#include "platform/dos/dos.h"
#include "session/close_file.h"
#include "session/door_session.h"
#include "session/fatal.h"
#include "session/log.h"
#include "session/node_status.h"
#include "store/user_settings.h"
#include "terminal/terminal.h"

namespace {

constexpr char Bar = static_cast<char>(0xB3);
constexpr char Rule = static_cast<char>(0xC4);
constexpr char Cross = static_cast<char>(0xC5);
// The head and the rule take the first two lines of the first page, so it
// holds 21 users and every later page 23.
constexpr int HeadLines = 2;
constexpr int LinesPerPage = 22;

void ShowHead() {
  std::string head = Ansi.Bold + Ansi.Yellow + "Date  ";
  for (const char* column : {" Time  ", " In   ", " Speed ", " QwkDn  ", " MsgUp ", " Name"})
    head += Ansi.Red + Bar + Ansi.Yellow + column;
  Print(head + Ansi.LineEnd);
  std::string rule = Ansi.Red;
  for (int width : {6, 7, 6, 7, 8, 7}) rule += RepeatChar(width, Rule) + Cross;
  Print(rule + RepeatChar(27, Rule) + Ansi.Reset + Ansi.LineEnd);
}

// Each cell begins with the bold code for a caller who is in the door now.
void ShowUser(const UserSettings& user) {
  std::string bold = user.Online != 0 ? Ansi.Bold : "";
  std::string wide = Ansi.Bold + Ansi.Red + " " + Bar + " " + Ansi.Reset;  // after the date and the time
  std::string narrow = Ansi.Bold + Ansi.Red + Bar + " " + Ansi.Reset;
  std::string lastCall = PadRight(user.LastCall, 10);
  std::string line = bold + lastCall.substr(0, 5) + wide + bold + lastCall.substr(5, 5) + wide;
  for (const std::string& cell :
       {PadLeft(IntToText(user.CallCount), 4) + " ", PadLeft(IntToText(user.LastSpeed), 5) + " ",
        PadLeft(IntToText(user.KbDownloaded), 5) + "k ", PadLeft(IntToText(user.MessagesUploaded), 5) + " "})
    line += bold + cell + narrow;
  Print(line + bold + ProperName(user.UserKey) + Ansi.LineEnd + (user.Online != 0 ? Ansi.Reset : ""));
}

}  // namespace

void ListUsers() {
  LogLine("L)ist");
  SetNodeStatus("LIST USERS");
  Print(Ansi.LineEnd);
  ShowHead();
  DosFile file;
  std::string name = Host.HomeDir + "\\NORDA.CTL";
  NoteFileName(name);
  CheckIo(DosOpenRecords(file, name, SettingsRecordSize));
  uint32_t count = 0;
  CheckIo(DosRecordCount(file, count));
  if (count > 1) {
    CheckIo(DosSeekRecord(file, 1));  // past the header record
  }
  int lines = HeadLines;
  for (uint32_t recordNo = 1; recordNo < count; ++recordNo) {
    uint8_t bytes[SettingsRecordSize];
    CheckIo(DosReadRecord(file, bytes));
    UserSettings user;
    DecodeSettings(bytes, user);
    ++lines;
    ShowUser(user);
    if (lines > LinesPerPage) {
      MorePrompt();
      if (AnswerFirst() == 'N') break;
      lines = 0;
    }
  }
  CloseAfterUse(file);
}

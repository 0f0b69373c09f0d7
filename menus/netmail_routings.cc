// The netmail routings and the board directory of Select's D)etails.
#include "menus/netmail_routings.h"

#include <string>

#include "common/text.h"
#include "menus/select_list.h"
#include "platform/dos/dos.h"
#include "session/close_file.h"
#include "session/door_config.h"
#include "session/door_session.h"
#include "session/fatal.h"
#include "session/host_files.h"
#include "terminal/terminal.h"

namespace {

// Prints two displays in turn: the conference that receives each network's netmail, then the
// boards of GTMDIR.BBS. Each directory line goes through ParseBoardLine, a level check and
// ShowBoard, while one DirectoryPage carries the numbering and the screen position from board to
// board. An N at the More prompt comes back as false through ShowBoardDirectory, so the file is
// closed before the Select list is redrawn.
constexpr char Rule = static_cast<char>(0xC4);
constexpr char RemovedCharacters[] = "$&%[]{}~";
// A full row is 6 for the number, a blank, 19 for the conference columns and these 52, together
// the 78 of the rule.
constexpr size_t DescriptionWidth = 52;
constexpr int LastListLine = 22;  // a page ends after this screen line

struct BoardLine {
  char Level = 0;
  std::string Folder;       // upper case, "" when the line names none
  std::string Description;  // without the removed characters, cut to 52
};

// The shown state of the directory listing.
struct DirectoryPage {
  int Group = 0;
  int Count = 0;    // boards shown in the current group
  // Starting above 22 makes the first board draw the heading; a directory with no visible board
  // draws none.
  int Lines = 25;   // screen lines used; past 22 a new page starts
};

// Compared unsigned so that characters from 0x80 up rank above the letters; a caller of level C
// sees C and D but not B.
bool LevelAllowed(char level) {
  return static_cast<unsigned char>(level) >= static_cast<unsigned char>(Session.UserLevel);
}

BoardLine ParseBoardLine(std::string line) {
  if (line[0] == '*') line.erase(0, 1);
  BoardLine board;
  if (line.empty()) return board;
  board.Level = line[0];
  size_t colon = line.find(':');
  if (colon == std::string::npos || colon == 0) return board;
  // In "C D:\GT\B1,X Main" the colon is at 3, so the folder starts at 2 and becomes "D:\GT\B1",
  // with "Main" as description.
  size_t start = colon - 1;
  size_t end = line.find(' ', start);
  std::string folder = line.substr(start, end == std::string::npos ? std::string::npos : end - start);
  board.Folder = UpperCase(folder.substr(0, folder.find(',')));
  std::string description = end == std::string::npos ? "" : TrimLeft(line.substr(end + 1));
  for (char ch : description) {
    if (std::string(RemovedCharacters).find(ch) == std::string::npos) board.Description += ch;
  }
  board.Description = CutText(board.Description, DescriptionWidth);
  return board;
}

// The conference columns: the first configured conference on the folder.
std::string ConferenceColumns(const std::string& folder) {
  // An empty folder goes straight to the dashes, as it would otherwise match a conference with no
  // folder set.
  for (int n = 0; n < ConferenceCount && !folder.empty(); ++n) {
    const ConferenceEntry& entry = Conferences[n];
    if (ConferenceExists(n) && entry.BoardFolder == folder) {
      return PadLeft(IntToText(n), 3) + "  " + entry.NetworkId + "/" + entry.ConferenceName + " ";
    }
  }
  return "---  --/---------- ";
}

void ShowRoutings() {
  Print(Ansi.Reset + Ansi.ClearScreen + Ansi.Yellow + Ansi.Bold + "Netmail routings\r\n" + Ansi.Red +
        RepeatChar(16, Rule) + "\r\n\r\n");
  // IDs are two letters plus a separator: "LO AB" gives (5 + 2) / 3 = 2, an empty string 0.
  int networks = static_cast<int>(Config.NetworkIds.size() + 2) / 3;
  for (int k = 1; k <= networks && k <= NetworkCount; ++k) {
    int route = Config.NetmailRouting[k - 1];
    std::string target = route == NoConference
                             ? "TRASH CAN"
                             : Conferences[route].NetworkId + "/" + Conferences[route].ConferenceName;
    Print(Ansi.Bold + Ansi.Yellow + "Netmail for " + Ansi.Cyan + NetworkIdAt(k) + Ansi.Yellow + " directed to " +
          Ansi.Cyan + target + "\r\n");
  }
  Print("\r\n");
  WaitForReturn();
}

// Shows one board; false when the caller answered N at the More prompt.
bool ShowBoard(const BoardLine& board, DirectoryPage& page) {
  // Boards ahead of the first group line count as group 1.
  if (page.Group == 0) page.Group = 1;
  ++page.Count;
  if (page.Lines > LastListLine) {
    Print(Ansi.Reset + Ansi.ClearScreen + Ansi.Bold + Ansi.Yellow + "BrdNum Num Net/Conference Description\r\n" +
          Ansi.Red + RepeatChar(78, Rule) + "\r\n" + Ansi.Reset + Ansi.Bold);
    // The heading takes two lines, so the prompt comes after 21 boards, when Lines reaches 23.
    page.Lines = 2;
  }
  ++page.Lines;
  Print(PadLeft(IntToText(page.Group) + "/" + IntToText(page.Count), 6) + " " + ConferenceColumns(board.Folder) +
        board.Description + "\r\n");
  if (page.Lines <= LastListLine) return true;
  MorePrompt();
  return AnswerFirst() != 'N';
}

// Lists the directory; false when the caller broke it off.
bool ShowBoardDirectory(DosFile& directory) {
  DirectoryPage page;
  std::string line;
  while (!DosTextEof(directory)) {
    CheckIo(DosReadLine(directory, line));
    if (line.empty() || line[0] == ' ') continue;
    if (line[0] == '.') {
      if (LevelAllowed(line.size() > 1 ? line[1] : '\0')) {
        ++page.Group;
        page.Count = 0;
      }
      continue;
    }
    BoardLine board = ParseBoardLine(line);
    if (board.Level != 0 && LevelAllowed(board.Level) && !ShowBoard(board, page)) return false;
  }
  return true;
}

}  // namespace

void ShowNetmailRoutings() {
  ShowRoutings();
  std::string found = FindDisplayFile("GTMDIR.BBS");
  if (found.empty()) {
    Print(Ansi.Bold + Ansi.Red + "GTMDIR.BBS not found\r\n");
  } else {
    DosFile directory;
    NoteFileName(found);
    CheckIo(DosOpenText(directory, found));
    bool whole = ShowBoardDirectory(directory);
    CloseAfterUse(directory);
    if (!whole) return DrawSelectList();
  }
  Print("\r\n");
  WaitForReturn();
  DrawSelectList();
}

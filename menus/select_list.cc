// The Select list screen and its cell refreshes.
#include "menus/select_list.h"

#include "common/text.h"
#include "session/door_config.h"
#include "session/door_session.h"
#include "store/user_settings.h"
#include "terminal/terminal.h"

// Filters the conferences into an ordered list, draws one page of it, and rewrites single cells
// without redrawing the page. BuildSelectList fills Selection.List and notes each taken
// conference's index in its ListPosition. DrawSelectList goes from index to conference, while the
// refreshes go back from conference to screen cell through ListPosition. PageStart is only read
// here apart from the record reset, so callers set it before drawing.
SelectScreen Selection;

namespace {

[[maybe_unused]] const bool SelectionReset = AddRecordReset([] { Selection = SelectScreen{}; });

constexpr int RowsPerHalf = 15;
constexpr int FirstListRow = 3;
constexpr int RightHalfColumn = 41;
constexpr int FlagColumn = 35;      // in the left half; + 40 in the right
constexpr int LastReadColumn = 28;  // five characters, right-aligned
constexpr char Rule = static_cast<char>(0xC4);

std::string CursorTo(int row, int column) {
  return "\x1b[" + IntToText(row) + ";" + IntToText(column) + "H";
}

bool Wanted(const ConferenceEntry& entry, const std::string& answer) {
  if (answer == "A") return true;
  if (answer == "J") return entry.JoinState != NotJoined;
  if (answer == "U") return entry.JoinState == NotJoined;
  // The size test keeps an empty answer from matching an entry whose NetworkId is empty.
  return answer.size() == 2 && answer == entry.NetworkId;
}

std::string Half(int n) {
  const ConferenceEntry& entry = Conferences[n];
  return PadLeft(IntToText(n), 3) + "  " + entry.NetworkId + "/" + PadRight(entry.ConferenceName, 10) +
         PadLeft(IntToText(entry.HighMessage), 7) + PadLeft(IntToText(entry.LastRead), 7) + "  " +
         SelectFlagText(n);
}

// Row and column of the cell at leftColumn of conference n's half, or false
// when n is not on the page shown.
bool CellOf(int n, int leftColumn, int& row, int& column) {
  // BuildSelectList leaves ListPosition alone for conferences the filter drops, so the value may
  // be left from an earlier list. It counts only when the list holds n at that index.
  int position = Conferences[n].ListPosition;
  bool listed = position < static_cast<int>(Selection.List.size()) && Selection.List[position] == n;
  if (!listed || position < Selection.PageStart || position >= Selection.PageStart + SelectPageSize) return false;
  // p runs from 1 to 30 within the page. Position 47 with PageStart 30 gives p = 18, the right
  // half's third line: row 5, and for the flag cell column 35 + 41 - 1 = 75.
  int p = position % SelectPageSize + 1;
  row = p <= RowsPerHalf ? p + 2 : p - 13;
  column = p <= RowsPerHalf ? leftColumn : leftColumn + RightHalfColumn - 1;
  return true;
}

void RefreshCell(int n, int leftColumn, const std::string& text, bool bold) {
  int row = 0, column = 0;
  if (!CellOf(n, leftColumn, row, column)) return;
  Print((bold ? Ansi.Bold : "") + Ansi.White + CursorTo(row, column) + text);
}

}  // namespace

void BuildSelectList(const std::string& answer) {
  Selection.List.clear();
  for (int n = 0; n < ConferenceCount; ++n) {
    ConferenceEntry& entry = Conferences[n];
    if (!ConferenceExists(n) || !Wanted(entry, answer)) continue;
    // Taken before the push, the size is the index that n is about to get.
    entry.ListPosition = static_cast<uint16_t>(Selection.List.size());
    Selection.List.push_back(n);
  }
}

void DrawSelectList() {
  std::string rule = RepeatChar(78, Rule);
  Print(Ansi.ClearScreen + Ansi.Bold + Ansi.Yellow +
        "Num Net/Conference   High  LstRd Flags  Num Net/Conference   High  LstRd Flags\r\n" + Ansi.Red + rule +
        Ansi.Reset + Ansi.Bold + "\r\n");
  int count = static_cast<int>(Selection.List.size());
  for (int r = 0; r < RowsPerHalf; ++r) {
    std::string row;
    for (int position : {Selection.PageStart + r, Selection.PageStart + r + RowsPerHalf}) {
      if (position < count) row += Half(Selection.List[position]);
      // Moves to the right half even when the left one is missing. After the right half it only
      // returns to column 41 of the same row, and the line end follows.
      row += CursorTo(r + FirstListRow, RightHalfColumn);
    }
    Print(row + "\r\n");
  }
  Print(Ansi.Red + rule + Ansi.Reset + Ansi.Bold + "\r\n");
}

std::string SelectFlagText(int n) {
  switch (Conferences[n].JoinState) {
    case NotJoined: return "---";
    case JoinPending: return "PND";
    default: return ScanFlagText(GetScanFlag(Settings, n));
  }
}

void RefreshFlagCell(int n, const std::string& text, bool bold) { RefreshCell(n, FlagColumn, text, bold); }

void RefreshLastReadCell(int n) {
  // LastRead fills columns 26 to 32 of a half, so its last five characters start at 28.
  RefreshCell(n, LastReadColumn, PadLeft(IntToText(Conferences[n].LastRead), 5), true);
}

// The list screen of Select: the conferences that passed the caller's
// filter, 30 to a page in two columns of 15 (screen rows 3 to 17), and the
// single cells rewritten in place after a change.
//
// One half of a row, 37 characters, starting in screen column 1 or 41:
//   columns  1-5  number right-aligned in 3, two blanks
//            6-18 network id, "/", the name as stored (10)
//           19-25 HighMessage right-aligned in 7
//           26-34 LastRead right-aligned in 7, two blanks
//           35-37 flag: "PND", the ScanFlag text, or "---" when not joined
#pragma once

#include <string>
#include <vector>

constexpr int SelectPageSize = 30;

// The list while Select runs; a new Select rebuilds it.
struct SelectScreen {
  std::vector<int> List;  // conference numbers in ascending order
  int PageStart = 0;      // first list position shown, a multiple of 30
};
extern SelectScreen Selection;

// Builds the list for a first-prompt answer: a two-letter network id, "A"
// for all, "J" joined (waiting included), "U" not joined; anything else
// takes none. Stores each conference's ListPosition.
void BuildSelectList(const std::string& answer);

// Clears the screen and draws the page starting at PageStart.
void DrawSelectList();

// The flag column's text of conference n.
std::string SelectFlagText(int n);

// Rewrite conference n's flag cell or last-read cell, when n is on the page
// shown; bold for the cells that F and L change.
void RefreshFlagCell(int n, const std::string& text, bool bold);
void RefreshLastReadCell(int n);

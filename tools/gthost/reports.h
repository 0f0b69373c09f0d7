// The inspection commands: a board's messages, a caller's host records, a
// node's PID record, a caller's NORDA.CTL record. Each prints plain
// "field: value" lines, with bytes outside printable ASCII shown as <XXh>.
#pragma once

#include <cstdint>
#include <optional>
#include <ostream>
#include <string>

namespace gthost {

enum class TextView { Auto, Packed, PerMessage, None };

struct BoardView {
  TextView text = TextView::Auto;  // Auto: the .MES text when its file exists, else the .MSG
  unsigned first = 0;              // message numbers to show; 0..65535 by default
  unsigned last = 0xFFFF;
  bool headerBytes = false;         // also every byte of each header record, in hex
};

// `board` is a conference number, a DOS folder (C:\GT\MSG\MAIN) or a folder
// name under C:\GT\MSG. Returns false (with a message) when it is not found.
bool PrintBoard(const std::string& root, const std::string& board, const BoardView& view, std::ostream& out);
bool PrintCaller(const std::string& root, const std::string& name, std::ostream& out);
bool PrintPid(const std::string& root, unsigned node, std::ostream& out);
bool PrintSettings(const std::string& root, const std::string& name, std::ostream& out);

// The DOS folder of a board named by conference number, DOS folder or folder
// name under C:\GT\MSG.
std::optional<std::string> BoardFolderOf(const std::string& root, const std::string& board);

// A byte string with control and high characters shown as <XXh>.
std::string Visible(const std::string& text);

// A packed DOS date and time (date in the high word) as "1993-11-02 09:30:00";
// "none" for 0, and the number itself when its fields are no date.
std::string DosStampText(std::uint32_t stamp);
// NORDA.CTL's last call, stored "MM-DDHH:MM", as "MM-DD HH:MM".
std::string LastCallText(const std::string& stored);

}  // namespace gthost

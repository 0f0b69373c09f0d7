// Reading a message's text from a board's GTMSGS folder, in either text
// storage mode:
//   packed (default)  GTMSGS\nnnnn.MES holds ten messages, message m in file
//                     (m + 9) div 10 at slot (m - 1) mod 10, each text opened by
//                     the marker line 18h "SOM" + slot digit;
//   per message (option 5)  GTMSGS\nnnnn.MSG is the whole text of message m.
// A TextReader serves one conference scan; in packed mode it keeps the .MES
// file open from message to message, so a file is opened once for all the
// wanted messages it holds.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/dos/dos.h"

enum class TextMode : uint8_t { Packed, PerMessage };

constexpr char MarkerLead = 0x18;  // first character of a marker line

// The mode chosen at start-up: per message with door option 5.
TextMode CurrentTextMode();

uint16_t TextFileNumber(uint16_t m);  // (m + 9) div 10: 65535 -> 6554
uint8_t TextSlot(uint16_t m);         // (m - 1) mod 10: 65535 -> 4
std::string MessageMarker(uint16_t m);  // 18h "SOM" + slot digit
// board + "\GTMSGS\" + five digits + ".MES" (packed) or ".MSG".
std::string TextFileName(const std::string& boardFolder, TextMode mode, uint16_t m);

// How much of a packed file's bytes belongs to the texts of the messages
// before m in it: up to the first line that begins with character 24 after
// the last marker of an earlier slot (a marker of m's slot or a later one,
// or a piece of one), or up to a Ctrl-Z, or all of it. What lies beyond is
// what a posting that never got its header left; a reader, which takes the
// first marker of a slot, would give it as the text of the next message
// posted there.
size_t PackedTextKept(std::string_view bytes, uint16_t m);

struct TextReader {
  TextMode Mode = TextMode::Packed;
  std::string BoardFolder;     // "C:\GT\MSG\MAIN"
  DosFile File;                // the open .MES or .MSG file
  std::array<std::string_view, 64> Lines;  // lines of File read ahead, as views of its buffer
  size_t LinesTaken = 0;       // of LinesRead
  size_t LinesRead = 0;
  bool FileOpen = false;       // packed: File holds OpenFileNumber
  uint16_t OpenFileNumber = 0;
  std::string CurrentLine;     // packed: the line the search stands on
  bool AtEnd = false;          // no current line: the file is read out
  std::string TriedPath;       // file of the last OpenText, for the notice
  std::string Marker;          // packed: marker of the last OpenText
};

// Starts a scan of a board: no file counts as open.
void StartTextScan(TextReader& reader, const std::string& boardFolder, TextMode mode);

// Places the reader on the first line of message m's text. False when the
// text is not there (file missing, marker missing); TriedPath and Marker
// then name what was looked for, and a packed file is rewound so that the
// next search starts from its top. A file that is there but cannot be
// opened or read is fatal.
bool OpenText(TextReader& reader, uint16_t m);

// The next line of the text (255 characters at most), as a view that holds
// until the next read; false at the end of the file or at the next marker
// line, which stays the current line.
bool ReadTextLine(TextReader& reader, std::string_view& line);

// After each message: closes a .MSG file; a .MES file stays open.
void CloseText(TextReader& reader);

// At the end of a scan (or an abort): closes whatever is open; errors ignored.
void EndTextScan(TextReader& reader);

// The packed-text marker search and the per-message text files.
#include "msgbase/message_text.h"

#include <algorithm>

#include "common/text.h"
#include "session/close_file.h"
#include "session/door_session.h"
#include "session/fatal.h"
#include "terminal/terminal.h"

TextMode CurrentTextMode() { return HasDoorOption('5') ? TextMode::PerMessage : TextMode::Packed; }

uint16_t TextFileNumber(uint16_t m) { return static_cast<uint16_t>((uint32_t{m} + 9) / 10); }

// Message 0 does not exist; it maps to slot 9 of file 0 rather than wrapping.
uint8_t TextSlot(uint16_t m) { return static_cast<uint8_t>((uint32_t{m} + 9) % 10); }

std::string MessageMarker(uint16_t m) {
  return std::string(1, MarkerLead) + "SOM" + static_cast<char>('0' + TextSlot(m));
}

std::string TextFileName(const std::string& boardFolder, TextMode mode, uint16_t m) {
  uint16_t number = mode == TextMode::Packed ? TextFileNumber(m) : m;
  return boardFolder + "\\GTMSGS\\" + ZeroPad(IntToText(number), 5) +
         (mode == TextMode::Packed ? ".MES" : ".MSG");
}

namespace {

bool IsMarkerLine(std::string_view line) { return !line.empty() && line[0] == MarkerLead; }

constexpr char TextEnd = 0x1A;  // Ctrl-Z ends a text file

// Where the line from at on ends, and where the next one starts (a lone CR
// or LF ends a line too, as the reader has it).
size_t LineEndAt(std::string_view bytes, size_t at) {
  size_t stop = bytes.find_first_of("\r\n", at);
  return stop == std::string_view::npos ? bytes.size() : stop;
}

size_t NextLineAt(std::string_view bytes, size_t stop) {
  if (stop >= bytes.size()) return bytes.size();
  return bytes[stop] == '\r' && stop + 1 < bytes.size() && bytes[stop + 1] == '\n' ? stop + 2 : stop + 1;
}

bool EarlierMarker(std::string_view line, uint8_t slot) {
  return line.size() == 5 && line.substr(0, 4) == std::string_view("\x18SOM", 4) && line[4] >= '0' &&
         line[4] < '0' + slot;
}

}  // namespace

size_t PackedTextKept(std::string_view bytes, uint16_t m) {
  bytes = bytes.substr(0, std::min(bytes.find(TextEnd), bytes.size()));
  uint8_t slot = TextSlot(m);
  size_t cut = bytes.size();
  for (size_t at = 0; at < bytes.size();) {
    size_t stop = LineEndAt(bytes, at);
    std::string_view line = bytes.substr(at, stop - at);
    if (EarlierMarker(line, slot)) cut = bytes.size();
    else if (IsMarkerLine(line) && cut == bytes.size()) cut = at;
    at = NextLineAt(bytes, stop);
  }
  return cut;
}

namespace {

// Reads the next line of the open file; false at its end. A read that fails
// before the end is fatal, as for every host file: taken as the end, it
// would cut the message short in a packet that moves the pointers. The
// lines come from the file in runs, each a view that holds until the next
// run is read.
bool NextFileLine(TextReader& reader, std::string_view& line) {
  if (reader.LinesTaken == reader.LinesRead) {
    reader.LinesTaken = 0;
    CheckIo(DosReadLineViews(reader.File, reader.Lines.data(), reader.Lines.size(), reader.LinesRead));
    if (reader.LinesRead == 0) return false;
  }
  line = reader.Lines[reader.LinesTaken++];
  return true;
}

// Closes the text file, and with it the lines read ahead of it.
void CloseTextFile(TextReader& reader) {
  CloseIfOpen(reader.File);
  reader.LinesTaken = reader.LinesRead = 0;
}

// Stands on the next line of the open file; false at its end.
bool NextCurrentLine(TextReader& reader) {
  std::string_view line;
  if (!NextFileLine(reader, line)) return false;
  reader.CurrentLine.assign(line);
  return true;
}

// Opens a text file; false when it is missing, which the packet tells as a
// corrupted message. Any other failure is fatal: the text is there, and a
// packet without it would move the pointers past it.
bool OpenTextFile(TextReader& reader, const std::string& path) {
  CloseTextFile(reader);
  int result = DosOpenText(reader.File, path);
  if (result == DosFileNotFound || result == DosPathNotFound) return false;
  // The name an open file was opened under is at hand; only a failure spells it out.
  NoteFileName(result == DosOk ? reader.File.Name : DosFullPath(path));
  CheckIo(result);
  return true;
}

// Opens the .MES file and stands on its first line; false when it is missing.
bool OpenPackedFile(TextReader& reader, uint16_t fileNumber, const std::string& path) {
  if (!OpenTextFile(reader, path)) return false;
  reader.FileOpen = true;
  reader.OpenFileNumber = fileNumber;
  reader.AtEnd = !NextCurrentLine(reader);
  return true;
}

void ClosePackedFile(TextReader& reader) {
  CloseTextFile(reader);
  reader.FileOpen = false;
  reader.AtEnd = true;
}

// Back to the top of the open .MES file after a failed search.
void RewindPackedFile(TextReader& reader, const std::string& path) {
  uint16_t fileNumber = reader.OpenFileNumber;
  ClosePackedFile(reader);
  OpenPackedFile(reader, fileNumber, path);
}

// From the current line on, looks for the marker; stops early at a marker of
// a higher slot, since markers follow in ascending slot order.
bool FindMarker(TextReader& reader) {
  if (reader.AtEnd) return false;
  // Slots compare as character codes, 0 to 255.
  auto wanted = static_cast<unsigned char>(reader.Marker[4]);
  while (reader.CurrentLine != reader.Marker) {
    if (!NextCurrentLine(reader)) {
      reader.AtEnd = true;
      return false;
    }
    const std::string& next = reader.CurrentLine;
    if (IsMarkerLine(next) && next.size() >= 5 && static_cast<unsigned char>(next[4]) > wanted) return false;
  }
  return true;
}

bool OpenPackedText(TextReader& reader, uint16_t m) {
  uint16_t fileNumber = TextFileNumber(m);
  if (!reader.FileOpen || reader.OpenFileNumber != fileNumber) {
    ClosePackedFile(reader);
    ShowSpinner();
    if (!OpenPackedFile(reader, fileNumber, reader.TriedPath)) return false;
  }
  if (FindMarker(reader)) return true;
  RewindPackedFile(reader, reader.TriedPath);
  return false;
}

}  // namespace

void StartTextScan(TextReader& reader, const std::string& boardFolder, TextMode mode) {
  EndTextScan(reader);
  reader.Mode = mode;
  reader.BoardFolder = boardFolder;
  reader.OpenFileNumber = 0;
  reader.CurrentLine.clear();
  reader.TriedPath.clear();
  reader.Marker.clear();
}

bool OpenText(TextReader& reader, uint16_t m) {
  // The name of the .MES file already open stands: ten messages share it.
  bool sameFile = reader.Mode == TextMode::Packed && reader.FileOpen &&
                  reader.OpenFileNumber == TextFileNumber(m);
  if (!sameFile) reader.TriedPath = TextFileName(reader.BoardFolder, reader.Mode, m);
  if (reader.Mode == TextMode::Packed) {
    reader.Marker = MessageMarker(m);
    return OpenPackedText(reader, m);
  }
  reader.Marker.clear();
  if (!OpenTextFile(reader, reader.TriedPath)) return false;
  reader.AtEnd = false;
  return true;
}

bool ReadTextLine(TextReader& reader, std::string_view& line) {
  if (reader.AtEnd || !DosIsOpen(reader.File)) return false;
  if (!NextFileLine(reader, line)) {
    reader.AtEnd = true;
    return false;
  }
  if (IsMarkerLine(line)) {
    reader.CurrentLine.assign(line);
    return false;
  }
  return true;
}

void CloseText(TextReader& reader) {
  if (reader.Mode == TextMode::PerMessage) CloseTextFile(reader);
}

void EndTextScan(TextReader& reader) {
  CloseTextFile(reader);
  reader.FileOpen = false;
  reader.AtEnd = true;
}

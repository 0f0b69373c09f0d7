// The packed-text marker search and the per-message text files.
#include "msgbase/message_text.h"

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

// Output to both sides: Print and PutChar, the local ANSI interpreter
// (ShowLocal), direct status-line writes, the status frame and its fields,
// and the spinner.
#include <algorithm>
#include <string_view>

#include "common/text.h"
#include "platform/uart/uart.h"
#include "platform/video/video.h"
#include "session/door_session.h"
#include "terminal/serial/serial.h"
#include "terminal/terminal.h"

LocalScreenState LocalScreen;

namespace {

constexpr char Esc = 0x1B;
constexpr char FormFeed = 0x0C;
constexpr char MusicEnd = 0x0E;  // Ctrl-N ends ANSI music; alone it is an empty sequence
constexpr std::string_view FinalLetters = "msuABCDHJKM\x0E";
constexpr int LocalColumns = 80;
constexpr int LocalRows = 24;  // the text window; row 25 is the status line
constexpr size_t PrintLimit = 255;
// Steps of 1 ms without progress after which Print stops waiting for the
// transmit ring to drain (a modem holding CTS low would hold the door).
constexpr int TxDrainSteps = 1000;
constexpr int SendMarkColumn = 60;
constexpr int RetraceReadLimit = 64;

// ANSI colour numbers 0..7 to PC colour numbers.
constexpr uint8_t AnsiToPcColour[8] = {0, 4, 2, 6, 1, 5, 3, 7};

void UpdateAttribute() {
  LocalScreen.Attribute = static_cast<uint8_t>(LocalScreen.Foreground + 16 * LocalScreen.Background +
                                               LocalScreen.Bold + LocalScreen.Blink);
  Video.TextAttribute = LocalScreen.Attribute;
}

// A number of the parameter text; not a number reads as 0 (ok false).
int ReadNumber(const std::string& text, bool& ok) {
  ok = IsNumber(text);
  return ok ? TextToInt(text) : 0;
}

void SelectGraphics(const std::string& parameters) {
  size_t start = 0;
  for (;;) {
    size_t end = parameters.find(';', start);
    std::string part = parameters.substr(start, end == std::string::npos ? std::string::npos : end - start);
    bool ok;
    int n = ReadNumber(part, ok);
    if (n == 0) {
      LocalScreen.Foreground = 7;
      LocalScreen.Background = 0;
      LocalScreen.Bold = 0;
      LocalScreen.Blink = 0;
    } else if (n == 1) {
      LocalScreen.Bold = 8;
    } else if (n == 5) {
      LocalScreen.Blink = 0x80;
    } else if (n >= 30 && n <= 37) {
      LocalScreen.Foreground = AnsiToPcColour[n - 30];
    } else if (n >= 40 && n <= 47) {
      LocalScreen.Background = AnsiToPcColour[n - 40];
    }
    UpdateAttribute();
    if (end == std::string::npos) break;
    start = end + 1;
  }
}

// Wide enough that a position plus or minus any 32-bit count cannot overflow.
int Clamp(int64_t value, int low, int high) {
  return static_cast<int>(value < low ? low : (value > high ? high : value));
}

// ESC [n A..D: the count is 1 when the parameter is empty or not a number.
void MoveCursor(char letter, const std::string& parameters) {
  bool ok;
  int64_t n = ReadNumber(parameters, ok);
  if (!ok) n = 1;
  int x = ConsoleWhereX();
  int y = ConsoleWhereY();
  switch (letter) {
    case 'A': y = Clamp(y - n, 1, LocalRows); break;
    case 'B': y = Clamp(y + n, 1, LocalRows); break;
    case 'C': x = Clamp(x + n, 1, LocalColumns); break;
    case 'D': x = Clamp(x - n, 1, LocalColumns); break;
  }
  ConsoleGotoXY(x, y);
}

void PlaceCursor(const std::string& parameters) {
  int row = 1;
  int column = 1;
  bool ok;
  size_t semicolon = parameters.find(';');
  if (semicolon != std::string::npos) {
    row = ReadNumber(parameters.substr(0, semicolon), ok);
    if (row == 0) row = 1;
    column = ReadNumber(parameters.substr(semicolon + 1), ok);
  } else {
    int n = ReadNumber(parameters, ok);
    if (ok) row = n;
  }
  if (column < 1 || column > LocalColumns || row < 1 || row > LocalRows) return;
  ConsoleGotoXY(column, row);
}

void ApplySequence(char letter, const std::string& parameters) {
  switch (letter) {
    case 'm': SelectGraphics(parameters); break;
    case 's': SaveLocalCursor(); break;
    case 'u': RestoreLocalCursor(); break;
    case 'A': case 'B': case 'C': case 'D': MoveCursor(letter, parameters); break;
    case 'H': PlaceCursor(parameters); break;
    case 'J':
      if (parameters == "2") ConsoleClearWindow();
      break;
    case 'K': ConsoleClearToEol(); break;
    default: break;  // Ctrl-N alone: nothing
  }
}

// Stores outside a horizontal retrace would show as snow on a CGA: wait
// for the end of the current retrace and the start of the next. A port
// that never changes (no adapter answering) ends the wait after a while.
void WaitForRetrace() {
  int reads = 0;
  while ((PortIn(CgaStatusPort) & RetraceBit) && ++reads < RetraceReadLimit) {
  }
  while (!(PortIn(CgaStatusPort) & RetraceBit) && ++reads < RetraceReadLimit) {
  }
}

void WaitForTransmitDrain() {
  uint16_t last = TxCount(Session.ComPort);
  int idleSteps = 0;
  while (last != 0 && idleSteps < TxDrainSteps) {
    UartWaitStep();  // 1 ms, and the UART's interrupts meanwhile
    uint16_t now = TxCount(Session.ComPort);
    idleSteps = now < last ? 0 : idleSteps + 1;
    last = now;
  }
}

// The notes of ANSI music are not shown: skips to after the Ctrl-N that ends
// them, or to the end of the text, where the music goes on in the next one.
size_t SkipMusic(const std::string& text, size_t from) {
  size_t end = text.find(MusicEnd, from);
  LocalScreen.InMusic = end == std::string::npos;
  return LocalScreen.InMusic ? text.size() : end + 1;
}

}  // namespace

// ---------------------------------------------------------------- the local screen

void ShowLocal(const std::string& piece) {
  Video.TextAttribute = LocalScreen.Attribute;
  // A sequence an earlier text ended inside goes on in this one.
  std::string joined;
  const std::string& text =
      LocalScreen.PendingSequence.empty() ? piece : (joined = LocalScreen.PendingSequence + piece);
  LocalScreen.PendingSequence.clear();
  size_t n = text.size();
  size_t i = 0;
  if (LocalScreen.InMusic) i = SkipMusic(text, 0);
  while (i < n) {
    char ch = text[i];
    if (ch == FormFeed) {
      ConsoleClearWindow();
      ++i;
      continue;
    }
    if (ch != Esc) {  // a run the console shows as it is
      size_t end = std::min({text.find(Esc, i + 1), text.find(FormFeed, i + 1), n});
      ConsoleWriteText(std::string_view(text).substr(i, end - i));
      i = end;
      continue;
    }
    size_t final = text.find_first_of(FinalLetters, i + 1);
    // Not ended yet: kept until the next text finishes it.
    if (final == std::string::npos) {
      LocalScreen.PendingSequence = text.substr(i);
      break;
    }
    std::string parameters = final > i + 2 ? text.substr(i + 2, final - i - 2) : std::string();
    if (text[final] == 'M') {
      ConsoleWriteText("music");
      i = SkipMusic(text, final + 1);
      continue;
    }
    ApplySequence(text[final], parameters);
    i = final + 1;
  }
  VideoFlush();
}

void WriteStatus(int column, int row, uint8_t attribute, const std::string& text) {
  if (column < 0 || row < 0) return;
  uint16_t segment = LocalScreen.StatusSegment;
  bool colour = segment == ColourVideoSegment;
  int offset = (row * ScreenColumns + column) * 2;
  for (char ch : text) {
    if (offset >= VideoMemoryBytes) break;
    if (colour) {
      WaitForRetrace();
    }
    VideoPoke(segment, static_cast<uint16_t>(offset), static_cast<uint8_t>(ch));
    VideoPoke(segment, static_cast<uint16_t>(offset + 1), attribute);
    offset += 2;
  }
  VideoFlush();
}

std::string StatusFrame() {
  const char bar = '\xB3';
  return std::string(37, ' ') + bar + std::string(3, ' ') + bar + std::string(6, ' ') + bar +
         std::string(10, ' ') + bar + std::string(2, ' ') + bar + std::string(9, ' ') + bar +
         std::string(7, ' ');
}

void InitLocalScreen() {
  VideoOpen();
  LocalScreen.StatusSegment = VideoSegment();
  ConsoleWindow(1, 1, LocalColumns, LocalRows);
  UpdateAttribute();
  ConsoleClearWindow();
  WriteStatus(0, StatusLineRow, StatusAttribute, StatusFrame());
}

// ---------------------------------------------------------------- status fields

void ShowStatusCaller(const std::string& callerField) {
  WriteStatus(1, StatusLineRow, StatusAttribute, PadRight(CutText(callerField, 36), 36));
}

void ShowStatusLevel(char level) { WriteStatus(39, StatusLineRow, StatusAttribute, std::string(1, level)); }

std::string SpeedFieldText(const std::string& connectSpeed, const std::string& portSpeed) {
  auto hundreds = [](const std::string& speed) {
    return speed.size() > 2 ? speed.substr(0, speed.size() - 2) : std::string();
  };
  return CutText(PadLeft(hundreds(connectSpeed) + ":" + hundreds(portSpeed), 7), 7);
}

void ShowStatusSpeed() {
  if (Session.LocalMode) {
    WriteStatus(65, StatusLineRow, StatusAttribute, "LOCAL");
  } else {
    WriteStatus(64, StatusLineRow, StatusAttribute, SpeedFieldText(Session.ConnectSpeedText, Session.PortSpeedText));
  }
}

void ShowStatusSwap(const std::string& notice) {
  WriteStatus(50, StatusLineRow, StatusAttribute, PadRight(CutText(notice, 9), 9));
}

// ---------------------------------------------------------------- both sides

void Print(const std::string& text) {
  std::string copy = CutText(text, PrintLimit);
  ShowLocal(copy);
  WatchLine();
  if (!Session.LineOpen) return;
  WriteStatus(SendMarkColumn, StatusLineRow, StatusAttribute, "SD");
  // A byte the driver cannot queue within its time-out is lost.
  SendBytes(Session.ComPort, reinterpret_cast<const uint8_t*>(copy.data()), copy.size());
  WaitForTransmitDrain();
  WriteStatus(SendMarkColumn, StatusLineRow, StatusAttribute, "  ");
}

void PutChar(char ch) {
  if (Session.LineOpen) SendByte(Session.ComPort, static_cast<uint8_t>(ch));
  Video.TextAttribute = LocalScreen.Attribute;
  ConsoleWrite(static_cast<uint8_t>(ch));
  VideoFlush();
}

void ShowSpinner() {
  static constexpr char Marks[5] = {' ', '-', '\\', '\xB3', '/'};
  if (++LocalScreen.SpinnerPhase > 4) LocalScreen.SpinnerPhase = 1;
  Print(Ansi.Reset + Marks[LocalScreen.SpinnerPhase] + "\b");
}

void SaveLocalCursor() {
  LocalScreen.SavedColumn = ConsoleWhereX();
  LocalScreen.SavedRow = ConsoleWhereY();
}

void RestoreLocalCursor() { ConsoleGotoXY(LocalScreen.SavedColumn, LocalScreen.SavedRow); }

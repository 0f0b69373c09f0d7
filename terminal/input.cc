// Input with its limits: GetKey (line first, then the keyboard, with the
// 240-second time-out and the time limit), InputLine and the typed-ahead
// words, PollKey, and WatchLine with the clock texts, time left and carrier.
#include "common/text.h"
#include "platform/dos/dos.h"
#include "platform/keyboard/keyboard.h"
#include "platform/video/video.h"
#include "platform/wait/wait.h"
#include "session/door_session.h"
#include "session/fatal.h"
#include "terminal/key_codes.h"
#include "terminal/serial/serial.h"
#include "terminal/terminal.h"

InputState Input;
InputHookTable InputHooks;
SysopKeyTable SysopKeys;

namespace {

using namespace KeyCode;
constexpr uint8_t ShellKey = 120;  // second code of Alt-1
constexpr int MinutesPerDay = 1440;

// The rest of TypeAhead after its first word: Answer := that word.
void TakeWord() {
  size_t blank = Input.TypeAhead.find(' ');
  size_t n = blank == std::string::npos ? Input.TypeAhead.size() : blank;
  Input.Answer = Input.TypeAhead.substr(0, n);
  Input.TypeAhead.erase(0, n);
}

void RubOut(int count) {
  for (int i = 0; i < count; ++i) {
    PutChar('\b');
    PutChar(' ');
    PutChar('\b');
  }
}

void IdlePass() {
  if (InputHooks.IdlePass != nullptr) {
    InputHooks.IdlePass();
  } else {
    WaitIdle(KeyIdleWaitMs);
  }
}

uint8_t ReadLocalKey() {
  uint8_t key = ReadKey();
  if (key != 0) return key;
  uint8_t code = ReadKey();
  if (code == ShellKey) {
    if (SysopKeys.Shell != nullptr) SysopKeys.Shell();
    return Blank;
  }
  return code;
}

// The clock, the date, the time left and the status line's time fields.
void RefreshClock(const DosDateTime& now, int minuteOfDay) {
  Clock.ClockText = FormatClockText(now.Hour, now.Minute);
  Clock.DateText = FormatDateText(now.Year, now.Month, now.Day);
  int sinceStart = minuteOfDay;
  if (sinceStart < Session.StartMinute) sinceStart += MinutesPerDay;  // the call passed midnight
  int used = sinceStart - Session.StartMinute;
  Session.TimeLeft = static_cast<int16_t>(Session.TimeAllowed - used);
  WriteStatus(42, StatusLineRow, StatusAttribute, PadLeft(IntToText(used / 60), 2));
  WriteStatus(44, StatusLineRow, StatusAttribute, ":" + ZeroPad(IntToText(used % 60), 2));
  WriteStatus(74, StatusLineRow, StatusAttribute, Clock.ClockText);
}

}  // namespace

// ---------------------------------------------------------------- answers

char AnswerFirst() { return Input.Answer.empty() ? EmptyAnswerCode : Input.Answer[0]; }

bool InKeySet(const std::string& keySet) {
  return Input.Answer.empty() || keySet.find(Input.Answer) != std::string::npos;
}

// ---------------------------------------------------------------- keys

uint8_t GetKey() {
  double start = SecondsOfDay();
  for (;;) {
    uint8_t byte;
    if (!Session.LocalMode && ReceiveByte(Session.ComPort, byte)) {
      // The chat key belongs to the sysop: from the caller it is a blank.
      Input.LastKey = byte == CtrlP ? Blank : byte;
      return Input.LastKey;
    }
    if (KeyPressed()) {
      Input.LastKey = ReadLocalKey();
      return Input.LastKey;
    }
    WatchLine();
    // Over midnight the difference is negative and does not time out.
    if (SecondsOfDay() - start > InputTimeoutSeconds) FatalError("input timeout");
    if (Session.TimeLeft < 1) FatalError("time limit has expired");
    IdlePass();
  }
}

bool PollKey() {
  Input.LastPolledKey = 0;
  if (KeyPressed()) {
    Input.LastPolledKey = ReadKey();
    return true;
  }
  uint8_t byte;
  if (!Session.LocalMode && ReceiveByte(Session.ComPort, byte)) {
    Input.LastPolledKey = byte;
    return true;
  }
  return false;
}

// ---------------------------------------------------------------- lines

void InputLine() {
  int maxLength = 79 - ConsoleWhereX();
  std::string line;
  Input.TypeAhead.clear();
  for (;;) {
    uint8_t key = GetKey();
    if (key == Return) break;
    if (key == Escape) {
      RubOut(static_cast<int>(line.size()));
      line.clear();
    } else if (key == Backspace) {
      if (!line.empty()) {
        RubOut(1);
        line.pop_back();
      }
    } else if (key >= 0x20 && key <= 0x7F) {
      if (static_cast<int>(line.size()) < maxLength) {
        PutChar(static_cast<char>(key));
        line += UpperCase(std::string(1, static_cast<char>(key)));
      }
    } else if (key == CtrlP) {
      ChatMode();
      break;  // the line typed before the chat is taken
    }
  }
  Input.TypeAhead = line;
  Print("\r\n");
  for (char& ch : Input.TypeAhead) {
    if (ch == ';') ch = ' ';
  }
  TakeWord();
}

bool NextWord() {
  if (Input.TypeAhead.empty()) return false;
  Input.TypeAhead = TrimLeft(Input.TypeAhead);
  if (Input.TypeAhead.empty()) return false;
  TakeWord();
  return true;
}

void MorePrompt() {
  Print(Ansi.Bold + Ansi.Yellow + "More [" + Ansi.Cyan + "y/n" + Ansi.Yellow + "]: " + Ansi.Reset);
  InputLine();
}

void WaitForReturn() {
  Print(SharedPrompts.ContinuePrompt);
  InputLine();
}

// ---------------------------------------------------------------- clock and line

std::string FormatClockText(int hour, int minute) {
  return PadLeft(IntToText(hour), 2) + ":" + ZeroPad(IntToText(minute), 2);
}

std::string FormatDateText(int year, int month, int day) {
  return PadLeft(IntToText(month), 2) + "-" + ZeroPad(IntToText(day), 2) + "-" +
         ZeroPad(IntToText(year % 100), 2);
}

void ForceStatusRefresh() { Clock.LastRefreshMinute = -1; }

double SecondsOfDay() {
  DosDateTime now = DosNow();
  return now.Hour * 3600.0 + now.Minute * 60.0 + now.Second + now.Hundredths / 100.0;
}

void WatchLine() {
  DosDateTime now = DosNow();
  int minuteOfDay = now.Hour * 60 + now.Minute;
  if (minuteOfDay != Clock.LastRefreshMinute) {
    RefreshClock(now, minuteOfDay);
    // The plain minute of day is kept: a call past midnight still
    // refreshes once a minute.
    Clock.LastRefreshMinute = minuteOfDay;
  }
  if (Session.LineOpen && !Session.CarrierWatchOff && !CarrierPresent(Session.ComPort)) {
    Session.LineOpen = false;  // nothing more goes to the line
    FatalError("no carrier present");
  }
}

void ResetTerminalState() {
  Input = InputState{};
  LocalScreen = LocalScreenState{};
  InputHooks = InputHookTable{};
  Ansi = AnsiCodeTable{};
  SharedPrompts = SharedPromptTexts{};
}

namespace {
[[maybe_unused]] const bool TerminalRecordsReset = AddRecordReset(ResetTerminalState);
}

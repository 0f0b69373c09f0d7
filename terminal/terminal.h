// Output to the local screen and the caller, and input with its limits:
// Print, PutChar, WriteStatus, ShowSpinner; GetKey, InputLine, NextWord,
// PollKey, WatchLine, SecondsOfDay; the shared AnsiCodes and prompts.
#pragma once

#include <cstdint>
#include <string>

// ---------------------------------------------------------------- AnsiCodes

// The shared escape strings. The colour entries are emptied once at start-up
// for a caller without ANSI; Reset, LineEnd and the cursor entries stay.
struct AnsiCodeTable {
  std::string Reset = "\x1b[0m";
  std::string Bold = "\x1b[1m";
  std::string Red = "\x1b[31m";
  std::string Cyan = "\x1b[36m";
  std::string Yellow = "\x1b[33m";
  std::string White = "\x1b[37m";
  std::string BoldOnBlue = "\x1b[1;44m";
  std::string BoldOnMagenta = "\x1b[1;45m";
  std::string BoldOnRed = "\x1b[1;41m";
  std::string LineEnd = "\r\n";
  std::string ClearScreen = "\x1b[2J";
  std::string ClearLine = "\x1b[2K";
  std::string PromptLine = "\x1b[22;1H";
};
extern AnsiCodeTable Ansi;

// Empties the colour entries (caller without ANSI).
void EmptyAnsiColours();

// The prompts built once after the ANSI decision.
struct SharedPromptTexts {
  std::string ContinuePrompt;  // "Press RETURN to continue: "
  std::string ReadyNotice;     // " ready, you have 40 seconds to begin. ..."
};
extern SharedPromptTexts SharedPrompts;
void BuildSharedPrompts();

// ---------------------------------------------------------------- output

// Start-up: chooses the video segment, sets the text window to rows 1-24,
// clears it and draws the empty status-line frame on row 25.
void InitLocalScreen();

// Text to both sides (cut at 255): the local screen interprets ANSI, the
// caller gets every byte. Watches the line; may end the door.
void Print(const std::string& text);

// One character to the line (when open) and the local console, raw.
void PutChar(char ch);

// The local half of Print: the ANSI interpreter over the console.
void ShowLocal(const std::string& text);

// Straight into video memory at column 0..79, row 0..24 (24 = status line).
void WriteStatus(int column, int row, uint8_t attribute, const std::string& text);

// The next phase of the rotating mark at the cursor, through Print.
void ShowSpinner();

constexpr uint8_t StatusAttribute = 0x1F;  // bright white on blue

// ---------------------------------------------------------------- input

constexpr char EmptyAnswerCode = 0x01;  // AnswerFirst for Enter alone
constexpr int InputTimeoutSeconds = 240;

struct InputState {
  std::string Answer;         // first word of the last line, upper case
  std::string TypeAhead;      // the rest of the line after that word
  uint8_t LastKey = 0;        // last key returned by GetKey
  uint8_t LastPolledKey = 0;  // last key found by PollKey, 0 when none
};
extern InputState Input;

// First character of Answer, or EmptyAnswerCode when it is empty.
char AnswerFirst();

// True when Answer is empty or occurs as a run inside keySet.
bool InKeySet(const std::string& keySet);

uint8_t GetKey();
void InputLine();
bool NextWord();
bool PollKey();
void WatchLine();
double SecondsOfDay();

// Shows the More prompt and reads the answer (AnswerFirst "N" ends a list).
void MorePrompt();
// Shows ContinuePrompt and reads a line whose answer is not looked at.
void WaitForReturn();

// The clock texts and the status refresh minute, kept by WatchLine.
struct ClockState {
  std::string ClockText;       // " 9:05", "12:30"
  std::string DateText;        // " 1-05-92"
  int LastRefreshMinute = 0;   // minute of day of the last refresh; 0 forces one
};
extern ClockState Clock;

// Makes the next WatchLine refresh clock, time left and status line.
void ForceStatusRefresh();

// ---------------------------------------------------------------- sysop hooks

// Ctrl-P at the local keyboard during InputLine, and Alt-1 in GetKey.
void ChatMode();
void RunSysopShell();

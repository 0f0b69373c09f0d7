// Output to the local screen and the caller, and input with its limits:
// Print, PutChar, WriteStatus, ShowSpinner; GetKey, InputLine, NextWord,
// PollKey, WatchLine, SecondsOfDay; the shared AnsiCodes and prompts.
#pragma once

#include <cstdint>
#include <string>

#include "session/door_session.h"  // ClockState, kept by WatchLine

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

// The local half of Print: the ANSI interpreter over the console. Its state
// lasts from one text to the next: a sequence or ANSI music split across two
// texts has the effect it has when it comes whole.
void ShowLocal(const std::string& text);

// Straight into video memory at column 0..79, row 0..24 (24 = status line).
void WriteStatus(int column, int row, uint8_t attribute, const std::string& text);

// The next phase of the rotating mark at the cursor, through Print.
void ShowSpinner();

// Keeps the local cursor in the slot ESC [s uses, and puts it back there
// as ESC [u does; RunExternal keeps it across a child the same way.
void SaveLocalCursor();
void RestoreLocalCursor();

constexpr uint8_t StatusAttribute = 0x1F;  // bright white on blue
constexpr int StatusLineRow = 24;          // row index of the status line

// The local screen's side of the ANSI interpreter, for the whole run.
struct LocalScreenState {
  uint8_t Foreground = 7;     // PC colour 0..7
  uint8_t Background = 0;     // PC colour 0..7
  uint8_t Bold = 0;           // 0 or 8
  uint8_t Blink = 0;          // 0 or 80h
  uint8_t Attribute = 0x07;   // LocalAttribute: Foreground + 16 x Background + Bold + Blink
  int SavedColumn = 1;        // SavedCursor, window column 1..80 (ESC [s, ESC [u, RunExternal)
  int SavedRow = 1;           // window row 1..24
  int SpinnerPhase = 0;       // 0 before the first ShowSpinner, then 1..4
  std::string PendingSequence;  // an escape sequence begun at the end of the last text, not yet ended
  bool InMusic = false;       // the last text ended inside ANSI music (before its Ctrl-N)
  uint16_t StatusSegment = 0xB800;  // video segment of WriteStatus, chosen by InitLocalScreen
};
extern LocalScreenState LocalScreen;

// The 80 cells of the empty status line: blanks and the field bars (B3h).
std::string StatusFrame();

// Status-line fields (see the frame): the caller field from column 2, cut
// to the 36 cells before the first bar; the level character at column 40;
// the speed field ("LOCAL" in local mode, else connect:port speeds in
// hundreds); the swap notice from column 51, cut to 9.
void ShowStatusCaller(const std::string& callerField);
void ShowStatusLevel(char level);
void ShowStatusSpeed();
void ShowStatusSwap(const std::string& notice);
// "144:384" for 14400 on a port at 38400, right-aligned in 7.
std::string SpeedFieldText(const std::string& connectSpeed, const std::string& portSpeed);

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

// Waits for one key and returns it (also left in Input.LastKey). The line
// comes first: a byte from the caller (Ctrl-P from the caller turns into a
// blank, the chat key is the sysop's); then the local keyboard, where an
// extended key gives its second code and Alt-1 runs the sysop's shell and
// gives a blank. Between looks it runs WatchLine and rests KeyIdleWaitMs.
// Never returns without a key: after InputTimeoutSeconds without one, or
// when the caller's time is used up, it ends the door through FatalError
// ("input timeout", "time limit has expired"), as WatchLine does on carrier
// loss.
uint8_t GetKey();

// Reads a line with GetKey until Return, echoing it to both sides, and
// leaves its first word in Input.Answer and the rest in Input.TypeAhead,
// upper-cased, ";" read as a blank. The line may be at most as long as the
// space to column 79 allows; Backspace rubs out a character, ESC the whole
// line, other control keys are ignored. Ctrl-P at the local keyboard opens
// the sysop's chat and ends the line with what was typed before it. Ends
// the door as GetKey does.
void InputLine();

// Takes the next word typed ahead into Input.Answer without waiting; false,
// and Input.Answer untouched, when no word is left. A prompt that calls it
// first lets a caller answer several prompts with one line.
bool NextWord();

// Looks once, without waiting: true and the key in Input.LastPolledKey
// when the local keyboard (first, and the key as read, 0 for an extended
// key) or the line has one; false and Input.LastPolledKey 0 otherwise. It
// neither watches the line nor ends the door: a long operation calls it to
// let the caller break off.
bool PollKey();

// The regular look at the call: once a minute (or after ForceStatusRefresh)
// the clock texts, Session.TimeLeft and the status line's time fields are
// brought up to date; then, while the line is open and its watch is on,
// a missing carrier ends the door through FatalError ("no carrier present").
// Returns at once otherwise; Print and GetKey call it on every pass.
void WatchLine();

// Seconds since midnight by the DOS clock, with hundredths.
double SecondsOfDay();

// Shows the More prompt and reads the answer (AnswerFirst "N" ends a list).
void MorePrompt();
// Shows ContinuePrompt and reads a line whose answer is not looked at.
void WaitForReturn();

// Makes the next WatchLine refresh clock, time left and status line.
void ForceStatusRefresh();

// " 9:05" and " 1-05-92" from a time of day and a date.
std::string FormatClockText(int hour, int minute);
std::string FormatDateText(int year, int month, int day);

// GetKey's idle pass: waits this long for the line or the keyboard, so a
// door at a prompt uses no processor time.
constexpr int KeyIdleWaitMs = 50;

// For tests: a procedure run in place of the idle wait of GetKey (it may
// advance the test clock or feed keys); nullptr for the real wait.
struct InputHookTable {
  void (*IdlePass)() = nullptr;
};
extern InputHookTable InputHooks;

// For tests: input and local-screen state as before start-up (also one of
// the resets of ResetSessionRecords).
void ResetTerminalState();

// ---------------------------------------------------------------- sysop keys

// The chat with the caller: InputLine runs it on Ctrl-P from the local
// keyboard, and ends as if CR had been typed when it returns.
void ChatMode();

// The sysop's DOS shell, run by GetKey on Alt-1 from the local keyboard,
// after which the key read is a blank. It runs an outside program, which
// is a floor above this one, so the door installs it before the first
// prompt; without it Alt-1 only gives the blank.
struct SysopKeyTable {
  void (*Shell)() = nullptr;
};
extern SysopKeyTable SysopKeys;

// The BIOS keyboard buffer over standard input: raw mode on a terminal,
// non-blocking reads of what is ready, the idle wait on the descriptor, and
// the end of a piped input.
#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <deque>

#include "platform/dos/dos.h"
#include "platform/keyboard/keyboard.h"
#include "platform/wait/wait.h"

namespace {

// How long a terminal may take between the ESC and the rest of a key
// sequence before the ESC counts as a key of its own.
constexpr int LoneEscapeMs = 40;
constexpr int ReadChunk = 512;
constexpr int KeyWaitMs = 100;

struct KeyboardState {
  std::deque<BiosKey> Buffer;     // the BIOS keyboard buffer
  std::string Pending;            // bytes of an unfinished key sequence
  KeyDecoderState Decoder;
  bool HaveSecondCode = false;    // ReadKey gave the 0 of an extended key
  uint8_t SecondCode = 0;
  bool Opened = false;            // standard input has been looked at
  bool FromStdin = false;         // keys come from standard input (not a test)
  bool IsTerminal = false;        // standard input is a terminal
  bool InputEnded = false;        // no more bytes will come
  bool RawMode = false;           // the terminal is in raw mode now
  bool ExitHookAdded = false;
  termios SavedMode = {};         // the terminal's mode before the door
};
KeyboardState Keyboard;

void EnterRawMode() {
  if (!Keyboard.IsTerminal || Keyboard.RawMode) return;
  termios raw = Keyboard.SavedMode;
  raw.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO | ISIG | IEXTEN);
  raw.c_iflag &= ~static_cast<tcflag_t>(IXON | ICRNL | INLCR | IGNCR | ISTRIP);
  raw.c_cc[VMIN] = 1;
  raw.c_cc[VTIME] = 0;
  if (tcsetattr(STDIN_FILENO, TCSANOW, &raw) == 0) Keyboard.RawMode = true;
}

void EndInput() {
  Keyboard.InputEnded = true;
  if (Keyboard.FromStdin) WaitForget(STDIN_FILENO);
}

void Open() {
  Keyboard.Opened = true;
  Keyboard.FromStdin = true;
  Keyboard.IsTerminal = isatty(STDIN_FILENO) == 1 && tcgetattr(STDIN_FILENO, &Keyboard.SavedMode) == 0;
  if (!Keyboard.ExitHookAdded) {
    Keyboard.ExitHookAdded = true;
    DosAddExitHandler(KeyboardRestoreTerminal);
    std::atexit(KeyboardRestoreTerminal);  // also after an abnormal end
  }
  EnterRawMode();
  WaitWatch(STDIN_FILENO, POLLIN);
}

// Waits up to timeoutMs for standard input; true when a read will not block.
bool InputReady(int timeoutMs) {
  pollfd entry{STDIN_FILENO, POLLIN, 0};
  int ready = poll(&entry, 1, timeoutMs);
  if (ready < 0) return false;
  if (ready > 0 && (entry.revents & POLLNVAL)) {
    EndInput();
    return false;
  }
  return ready > 0;
}

// Reads one chunk that is ready; false when nothing came.
bool ReadReady(int timeoutMs) {
  if (Keyboard.InputEnded || !InputReady(timeoutMs)) return false;
  char chunk[ReadChunk];
  ssize_t got = read(STDIN_FILENO, chunk, sizeof chunk);
  if (got > 0) {
    Keyboard.Pending.append(chunk, static_cast<size_t>(got));
    return true;
  }
  if (got == 0 || (errno != EAGAIN && errno != EINTR)) EndInput();
  return false;
}

void Decode(bool complete) {
  std::vector<BiosKey> keys;
  size_t used = DecodeTerminalKeys(Keyboard.Pending, complete, Keyboard.Decoder, keys);
  Keyboard.Pending.erase(0, used);
  for (const BiosKey& key : keys) Keyboard.Buffer.push_back(key);
}

// Moves what standard input has ready into the buffer.
void Pump() {
  if (!Keyboard.Opened) Open();
  if (!Keyboard.FromStdin) return;
  while (ReadReady(0)) {
    if (Keyboard.Pending.size() >= 4 * ReadChunk) break;
  }
  Decode(Keyboard.InputEnded);
  if (Keyboard.Pending.empty()) return;
  // An ESC that may begin a sequence. From a pipe the rest comes with it or
  // not at all; a terminal gets a moment to send it.
  if (ReadReady(Keyboard.IsTerminal ? LoneEscapeMs : 0)) {
    while (ReadReady(0)) {
    }
  }
  Decode(true);
}

}  // namespace

bool KeyPressed() {
  if (Keyboard.HaveSecondCode) return true;
  if (Keyboard.Buffer.empty()) Pump();
  return !Keyboard.Buffer.empty();
}

uint8_t ReadKey() {
  if (Keyboard.HaveSecondCode) {
    Keyboard.HaveSecondCode = false;
    return Keyboard.SecondCode;
  }
  while (!KeyPressed()) {
    if (!Keyboard.FromStdin) return 0;  // test input has nothing more now
    if (Keyboard.InputEnded && Keyboard.Pending.empty()) return 0;
    WaitIdle(KeyWaitMs);
  }
  BiosKey key = Keyboard.Buffer.front();
  Keyboard.Buffer.pop_front();
  if (key.Char == 0) {
    Keyboard.HaveSecondCode = true;
    Keyboard.SecondCode = key.Scan;
  }
  return key.Char;
}

bool KeyboardAtEnd() {
  if (!Keyboard.Opened) Pump();
  return Keyboard.InputEnded && Keyboard.Buffer.empty() && Keyboard.Pending.empty() &&
         !Keyboard.HaveSecondCode;
}

void KeyboardRestoreTerminal() {
  if (!Keyboard.RawMode) return;
  tcsetattr(STDIN_FILENO, TCSANOW, &Keyboard.SavedMode);
  Keyboard.RawMode = false;
}

void KeyboardSuspend() {
  KeyboardRestoreTerminal();
  if (Keyboard.FromStdin && !Keyboard.InputEnded) WaitForget(STDIN_FILENO);
}

void KeyboardResume() {
  if (!Keyboard.FromStdin) return;
  EnterRawMode();
  if (!Keyboard.InputEnded) WaitWatch(STDIN_FILENO, POLLIN);
}

void KeyboardUseTestInput() {
  if (Keyboard.FromStdin && !Keyboard.InputEnded) WaitForget(STDIN_FILENO);
  KeyboardRestoreTerminal();
  bool hookAdded = Keyboard.ExitHookAdded;
  Keyboard = KeyboardState{};
  Keyboard.Opened = true;
  Keyboard.ExitHookAdded = hookAdded;
}

void KeyboardReadStdin() {
  KeyboardUseTestInput();
  Keyboard.Opened = false;
}

void KeyboardPushKey(uint8_t ch, uint8_t scan) { Keyboard.Buffer.push_back(BiosKey{ch, scan}); }

void KeyboardPushBytes(const std::string& bytes) {
  std::vector<BiosKey> keys;
  DecodeTerminalKeys(bytes, true, Keyboard.Decoder, keys);
  for (const BiosKey& key : keys) Keyboard.Buffer.push_back(key);
}

void KeyboardEndInput() { Keyboard.InputEnded = true; }

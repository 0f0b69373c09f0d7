// The BIOS keyboard: a buffer of (character, scan code) pairs fed from
// standard input. A terminal is put in raw mode (and restored at program
// end) and its key sequences become PC keys; a pipe works too, and its end
// means no more keys.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// One entry of the BIOS keyboard buffer. An extended key has character 0.
struct BiosKey {
  uint8_t Char = 0;
  uint8_t Scan = 0;
};

// Scan codes of the extended keys the door knows.
constexpr uint8_t ScanF1 = 59;       // F1..F10 are 59..68
constexpr uint8_t ScanUp = 72;
constexpr uint8_t ScanDown = 80;
constexpr uint8_t ScanLeft = 75;
constexpr uint8_t ScanRight = 77;
constexpr uint8_t ScanHome = 71;
constexpr uint8_t ScanEnd = 79;
constexpr uint8_t ScanPageUp = 73;
constexpr uint8_t ScanPageDown = 81;
constexpr uint8_t ScanInsert = 82;
constexpr uint8_t ScanDelete = 83;
constexpr uint8_t ScanAlt1 = 120;    // ESC "1" on the terminal

// ---------------------------------------------------------------- the keyboard

// True when a key (or the second code of an extended key) is waiting.
// Never blocks for long: it takes what standard input has ready.
bool KeyPressed();

// The next key, as the CRT unit's ReadKey: an extended key gives 0 and then
// its scan code on the next call. Waits (without using the processor) for a
// key; gives 0 when input has ended (or test input is empty) and nothing waits.
uint8_t ReadKey();

// True when standard input has ended and no key is left.
bool KeyboardAtEnd();

// Gives the terminal back in its own mode for an outside program, and takes
// it again afterwards.
void KeyboardSuspend();
void KeyboardResume();

// Puts the terminal back as it was before the door; safe to call twice.
void KeyboardRestoreTerminal();

// ---------------------------------------------------------------- terminal bytes to keys

// State of the sequence decoder between chunks of input.
struct KeyDecoderState {
  bool AfterCr = false;  // the last byte was CR: an LF right after it is the same Enter
};

// Turns terminal bytes into PC keys and returns how many bytes it used.
// An ESC that may still start a sequence is left unused at the end of the
// bytes unless complete is set; then it is a lone ESC.
size_t DecodeTerminalKeys(const std::string& bytes, bool complete, KeyDecoderState& state,
                          std::vector<BiosKey>& keys);

// ---------------------------------------------------------------- for tests

// Empties the buffer and stops reading standard input: keys come only from
// the two calls below. Input has not ended until KeyboardEndInput.
void KeyboardUseTestInput();
void KeyboardPushKey(uint8_t ch, uint8_t scan);
// Bytes as a terminal would send them, decoded as one complete chunk.
void KeyboardPushBytes(const std::string& bytes);
void KeyboardEndInput();
// Back to reading standard input, looked at afresh on the next call.
void KeyboardReadStdin();

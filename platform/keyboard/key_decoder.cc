// Terminal key sequences (xterm, VT100, rxvt and Linux console forms) to the
// PC keyboard's (character, scan code) pairs.
#include "platform/keyboard/keyboard.h"

namespace {

constexpr uint8_t Esc = 0x1B;

// Scan codes for the plain keys the door acts on; other characters get 0.
BiosKey PlainKey(uint8_t ch) {
  switch (ch) {
    case 0x0D: return {0x0D, 0x1C};
    case 0x08: return {0x08, 0x0E};
    case 0x09: return {0x09, 0x0F};
    case Esc: return {Esc, 0x01};
    case ' ': return {' ', 0x39};
    default: return {ch, 0};
  }
}

BiosKey ExtendedKey(uint8_t scan) { return {0, scan}; }

// ESC [ n ~ forms.
uint8_t TildeKey(int number) {
  switch (number) {
    case 1: case 7: return ScanHome;
    case 2: return ScanInsert;
    case 3: return ScanDelete;
    case 4: case 8: return ScanEnd;
    case 5: return ScanPageUp;
    case 6: return ScanPageDown;
    case 11: case 12: case 13: case 14: case 15: return static_cast<uint8_t>(ScanF1 + number - 11);
    case 17: case 18: case 19: case 20: case 21: return static_cast<uint8_t>(ScanF1 + 5 + number - 17);
    default: return 0;
  }
}

// ESC [ x and ESC O x forms with a letter as the final byte.
uint8_t LetterKey(char introducer, char final) {
  switch (final) {
    case 'A': return ScanUp;
    case 'B': return ScanDown;
    case 'C': return ScanRight;
    case 'D': return ScanLeft;
    case 'H': return ScanHome;
    case 'F': return ScanEnd;
    case 'P': case 'Q': case 'R': case 'S':
      return introducer == 'O' || introducer == '1' ? static_cast<uint8_t>(ScanF1 + final - 'P') : 0;
    default: return 0;
  }
}

// The sequence starting with ESC at bytes[start]. Returns its length, or 0
// when the bytes end inside it; scan is 0 for a sequence the door does not
// know (it is dropped).
size_t ParseSequence(const std::string& bytes, size_t start, uint8_t& scan) {
  size_t n = bytes.size();
  char introducer = bytes[start + 1];
  size_t i = start + 2;
  if (introducer == '[' && i < n && bytes[i] == '[') {  // Linux console F1..F5: ESC [ [ A..E
    if (i + 1 >= n) return 0;
    char letter = bytes[i + 1];
    scan = (letter >= 'A' && letter <= 'E') ? static_cast<uint8_t>(ScanF1 + letter - 'A') : 0;
    return i + 2 - start;
  }
  int first = -1;  // first number of the parameters
  int number = -1;
  bool sawSemicolon = false;
  for (; i < n; ++i) {
    unsigned char b = static_cast<unsigned char>(bytes[i]);
    if (b >= '0' && b <= '9') {
      number = (number < 0 ? 0 : number) * 10 + (b - '0');
      if (number > 999) number = 999;
    } else if (b == ';') {
      if (!sawSemicolon) first = number;
      sawSemicolon = true;
      number = -1;
    } else if (b >= 0x40 && b <= 0x7E) {
      if (!sawSemicolon) first = number;
      if (b == '~') {
        scan = TildeKey(first);
      } else {
        // ESC [ 1 ; 2 P is a modified F1 on xterm; treat it as F1.
        scan = LetterKey(introducer == '[' && first == 1 && sawSemicolon ? '1' : introducer, static_cast<char>(b));
      }
      return i + 1 - start;
    } else {
      scan = 0;  // not a key sequence after all: dropped up to here
      return i + 1 - start;
    }
  }
  return 0;
}

}  // namespace

size_t DecodeTerminalKeys(const std::string& bytes, bool complete, KeyDecoderState& state,
                          std::vector<BiosKey>& keys) {
  size_t i = 0;
  size_t n = bytes.size();
  while (i < n) {
    uint8_t b = static_cast<uint8_t>(bytes[i]);
    bool afterCr = state.AfterCr;
    state.AfterCr = false;
    if (b != Esc) {
      if (b == 0x0A) {
        if (!afterCr) keys.push_back(PlainKey(0x0D));  // Enter from a pipe
      } else if (b == 0x7F) {
        keys.push_back(PlainKey(0x08));  // the terminal's backspace key
      } else {
        keys.push_back(PlainKey(b));
        state.AfterCr = b == 0x0D;
      }
      ++i;
      continue;
    }
    if (i + 1 >= n) {
      if (!complete) return i;
      keys.push_back(PlainKey(Esc));
      ++i;
      continue;
    }
    char next = bytes[i + 1];
    if (next == '1') {
      keys.push_back(ExtendedKey(ScanAlt1));
      i += 2;
      continue;
    }
    if (next == '[' || next == 'O') {
      uint8_t scan = 0;
      size_t length = ParseSequence(bytes, i, scan);
      if (length > 0) {
        if (scan != 0) keys.push_back(ExtendedKey(scan));
        i += length;
        continue;
      }
      if (!complete) return i;
    }
    keys.push_back(PlainKey(Esc));  // a lone ESC; what follows is typed text
    ++i;
  }
  return i;
}

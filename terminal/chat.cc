// The sysop's chat: Ctrl-P at the local keyboard during InputLine. The keys
// of both sides are echoed to both sides as typed until either side ends
// the chat with Ctrl-Z or ESC.
#include "common/text.h"
#include "terminal/key_codes.h"
#include "terminal/terminal.h"

namespace {

using namespace KeyCode;

std::string ChatRule() { return Ansi.Red + RepeatChar(16, static_cast<char>(0xC4)) + Ansi.Reset + "\r\n"; }

}  // namespace

void ChatMode() {
  Print("\r\n\r\n" + Ansi.Bold + Ansi.Yellow + "Chat mode active\r\n" + ChatRule());
  uint8_t key;
  do {
    key = GetKey();
    // BS rubs out (BS, blank, BS) and CR starts a new line (LF, CR).
    if (key == Backspace) {
      PutChar('\b');
      PutChar(' ');
    }
    if (key == Return) PutChar('\n');
    if (key != CtrlC && key != CtrlP && key != CtrlZ && key != Escape) PutChar(static_cast<char>(key));
  } while (key != CtrlZ && key != Escape);
  Print("\r\n" + Ansi.Bold + ChatRule());
}

// The shared escape strings and the prompts built from them once the door
// knows whether the caller has ANSI.
#include "terminal/terminal.h"

AnsiCodeTable Ansi;
SharedPromptTexts SharedPrompts;

void EmptyAnsiColours() {
  // Reset, the line end and the cursor and erase entries stay: a caller
  // without ANSI still gets them where a screen uses them.
  Ansi.Bold.clear();
  Ansi.Red.clear();
  Ansi.Cyan.clear();
  Ansi.Yellow.clear();
  Ansi.White.clear();
  Ansi.BoldOnBlue.clear();
  Ansi.BoldOnMagenta.clear();
  Ansi.BoldOnRed.clear();
}

void BuildSharedPrompts() {
  SharedPrompts.ContinuePrompt =
      Ansi.Bold + Ansi.Red + "Press " + Ansi.Yellow + "RETURN" + Ansi.Red + " to continue: " + Ansi.Reset;
  SharedPrompts.ReadyNotice = Ansi.Yellow + " ready, you have " + Ansi.Cyan + "40" + Ansi.Yellow +
                              " seconds to begin.  Press [" + Ansi.Cyan + "Ctrl-X" + Ansi.Yellow +
                              "] to abort." + Ansi.Reset + Ansi.LineEnd;
}

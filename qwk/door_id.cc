// DOOR.ID: what the door offers an offline reader.
#include "qwk/companion_files.h"

#include "platform/dos/dos.h"
#include "session/door_session.h"
#include "session/fatal.h"
#include "terminal/terminal.h"

// Writes DOOR.ID as eight text lines, one keyword and value each, with every step checked by
// CheckIo; only the FIDOTAG line varies, with door option F.
void WriteDoorId() {
  // CONTROLTYPE stands twice because each line carries a single value.
  const char* lines[] = {
      "DOOR = NORDA",          "VERSION = 1.0",      "SYSTEM = GT POWER", "CONTROLNAME = NORDA",
      "CONTROLTYPE = ADD",     "CONTROLTYPE = DROP", "MIXEDCASE = YES",
      HasDoorOption('F') ? "FIDOTAG = YES" : "FIDOTAG = NO",
  };
  DosFile file;
  NoteFileName(DosFullPath("DOOR.ID"));
  CheckIo(DosCreateText(file, "DOOR.ID"));
  for (const char* line : lines) {
    CheckIo(DosWriteLine(file, line));
  }
  CheckIo(DosClose(file));
  Print(Ansi.LineEnd);
}

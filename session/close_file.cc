// Closing a file the door has done with.
#include "session/close_file.h"

void CloseAfterUse(DosFile& file) { (void)DosClose(file); }

void CloseIfOpen(DosFile& file) {
  if (DosIsOpen(file)) CloseAfterUse(file);
}

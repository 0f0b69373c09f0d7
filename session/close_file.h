// Closing a file the door has done with.
#pragma once

#include "platform/dos/dos.h"

// Closes a file the door has done with. Every read and write of it was
// checked when it was made, and the DOS layer holds nothing back for the
// close to write, so a close that fails loses nothing: its error is dropped.
void CloseAfterUse(DosFile& file);

// The same for a clean-up, which may find the file closed already.
void CloseIfOpen(DosFile& file);

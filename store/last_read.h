// Committing the last-read pointers prepared by a download or a reset.
#pragma once

// For every configured conference whose PendingLastRead differs from its
// LastRead: writes it into the caller's record of the board's USER_MSG.CTL
// and makes it the LastRead. Fatal on a file that cannot be opened or
// written.
void SaveLastRead();

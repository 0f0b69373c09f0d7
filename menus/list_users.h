// L)ist: every caller in the door's user file, one line each, with the
// callers in the door at this moment in bold.
#pragma once

// The command; the main menu calls it on "L".
void ListUsers();

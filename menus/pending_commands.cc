// Commands whose menus are not built yet answer nothing.
#include "menus/commands.h"

void UploadCommand(bool) {}

// Commands whose menus are not built yet answer nothing.
#include "menus/commands.h"

void ConfigCommand() {}
void SelectCommand() {}
void ListUsersCommand() {}
void UploadCommand(bool) {}

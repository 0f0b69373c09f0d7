// The commands the main menu dispatches to. Each subsystem provides its
// command here; a command whose subsystem is not built yet does nothing.
#pragma once

void SelectCommand();
// Receives (when asked) and posts a reply packet.
void UploadCommand(bool receive);

// The commands the main menu dispatches to. Each subsystem provides its
// command here; a command whose subsystem is not built yet does nothing.
#pragma once

#include "external/run_external.h"

void SelectCommand();
// Receives a reply packet with the caller's protocol and posts it.
void UploadCommand();
// Posts the reply packet HS/Link took in while it sent the packet, timed by
// that send.
void UploadReplyTakenDuringSend(const ChildRunRecord& send);

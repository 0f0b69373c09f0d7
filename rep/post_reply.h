// Posting one reply of a reply packet: where it goes and how private it is
// under the conference's rules, the writer's identity, the host header, the
// duplicate scan, the text with the door's lines, and the reply link. A
// reply that breaks a rule goes privately to the sysop's board with a note.
#pragma once

// Posts the reply whose header and text blocks the reading holds, after
// NetmailCheck. Raises PostedCount when it is posted.
void PostReply();

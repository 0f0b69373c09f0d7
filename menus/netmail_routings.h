// The D)etails display of Select: which conference receives each network's
// netmail, then the host's message-board directory GTMDIR.BBS with each
// board matched to the door's conference on its folder. It only reads, and
// ends by redrawing the Select list screen.
//
// GTMDIR.BBS, a text file of lines:
//   empty, or beginning with a blank   skipped
//   ".L group name"                    a new board group of access level L
//   "[*]L D:\PATH[,...] description"   a board of access level L; its folder
//                                      starts at the drive letter before the
//                                      first ":" and runs to the next blank,
//                                      or to a "," before it
// A group or board counts only when its level character is at least the
// caller's (a lower character is a higher privilege).
#pragma once

void ShowNetmailRoutings();

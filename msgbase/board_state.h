// A board's state for this session, read when a command first needs it: its
// numbering (BaseNumber, HighMessage) and the caller's part of it (JoinState,
// UserMsgRecordNo, LastRead). Start-up only makes the board's missing user
// files, so that it costs about the same with 510 conferences as with 21,
// and a session reads the boards it uses, once each.
#pragma once

// Start-up, for each configured conference: fatal when the board has no
// MESSAGE.CTL; else its user files made where missing or too short (with
// their "creating" lines), and its state marked as not read yet.
void PrepareBoard(int conference);

// Reads conference n's state unless it was read already this session: its
// limits, then the caller's membership, each with its fatal errors. Whatever
// looks at or changes a JoinState, UserMsgRecordNo, LastRead, BaseNumber or
// HighMessage asks for it first. Nothing for a conference not configured.
void NeedBoardState(int conference);

// The same for every configured conference, in number order.
void NeedEveryBoardState();

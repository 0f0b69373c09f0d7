// Joining and leaving a conference: the board's USER_MSG.IDX and USER_MSG.CTL
// written so that the BBS sees the change at once, the conference's
// JoinState changed, and the outcome printed (and logged when it succeeded).
#pragma once

#include <string>

// Kinds of JoinMessage.
constexpr int JoinNoSuchConference = 1;
constexpr int JoinNotJoined = 2;
constexpr int JoinAlreadyJoined = 3;
constexpr int JoinMayNotUnjoin = 4;
constexpr int JoinUnjoined = 5;
constexpr int JoinJoined = 6;

// The outcome text of a kind for conference n ("Joined conference (12) ...").
std::string JoinMessage(int kind, int conference);

// Both work on a board whose state was read this session (NeedBoardState).
//
// Makes the caller a member of conference n: JoinState becomes JoinPending
// when the conference needs validation, else Joined, and ConferenceHere
// holds n's flags. Prints the outcome or the refusal (also when the board's
// index has no slot left for the caller, which changes nothing). A caller
// whom another node joined meanwhile is left as the files say, silently.
void Join(int conference);
// Takes the caller out of conference n (not the main or sysop conference);
// prints the outcome or the refusal.
void Unjoin(int conference);

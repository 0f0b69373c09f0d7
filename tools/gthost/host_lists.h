// The sysop's overviews of a host: every user with the door's counters, and
// every conference of NORDA.CNF with its board's size and members. One line
// per user or conference under a heading line.
#pragma once

#include <ostream>
#include <string>

namespace gthost {

// USER.CTL in order (record, name, level, city, the host's download
// counters), each with the calls, last call and the door's kb downloaded and
// messages uploaded of its NORDA.CTL record when there is one; then the
// callers of NORDA.CTL who are no host user. False when there is no USER.CTL.
bool PrintUsers(const std::string& root, std::ostream& out);

// The conferences of NORDA.CNF in order: number, name, network, folder, the
// kinds of text files in GTMSGS, messages, highest number, members and
// pending members. A board without MESSAGE.CTL shows "no board". False
// when NORDA.CNF has no conference line.
bool PrintBoards(const std::string& root, std::ostream& out);

}  // namespace gthost

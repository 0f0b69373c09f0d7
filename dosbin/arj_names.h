// ARJ member names made flat before arj sees them: arj waits for an answer
// on a member whose name climbs out ("..\..\E.TX"), and no answer comes.
#pragma once

#include <string>

// Copies an ARJ archive with every member's name cut to its last component
// (folders, drives and "..", in either slash, dropped) and its header sealed
// again; members that keep no name (a folder, "..") or still hold ".." are
// left out. False for
// bytes that are no ARJ archive this reader can walk.
bool FlattenArjNames(const std::string& archive, std::string& flattened);

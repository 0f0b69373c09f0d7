// Host paths and names for the stand-ins: the current folder, where a DOS
// name the door hands over lies on the host, the parts of a path, and the
// names the door can see.
#pragma once

#include <string>
#include <vector>

// The current folder as a host path; "." when it cannot be read.
std::string CurrentFolder();

// The absolute host path of a DOS name (a relative one taken against the
// current folder), or "" when the name maps to no drive.
std::string AbsoluteHostPath(const std::string& dosPath);

// True for a valid 8.3 DOS name (the names the door can see).
bool IsDosName(const std::string& name);

// The regular files of folder that the door can see (8.3 names), sorted.
std::vector<std::string> DosVisibleFiles(const std::string& folder);

// The folder part of a host path ("." when it has none) and the last part.
std::string HostFolderOf(const std::string& path);
std::string HostNameOf(const std::string& path);

// The last component of a member or sender's name, with "/", "\" and a drive
// ("C:") removed; "" for names that leave nothing usable ("", ".", "..").
std::string FlatName(const std::string& name);

// The name of the entry of folder that matches name without regard to case,
// or name itself when none does.
std::string MatchCaseless(const std::string& folder, const std::string& name);

// Host paths for the stand-ins: the current folder, and where a DOS name the
// door hands over lies on the host.
#pragma once

#include <string>

// The current folder as a host path; "." when it cannot be read.
std::string CurrentFolder();

// The absolute host path of a DOS name (a relative one taken against the
// current folder), or "" when the name maps to no drive.
std::string AbsoluteHostPath(const std::string& dosPath);

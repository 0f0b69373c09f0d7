// The help viewer: one section of NORDA.HLP at a time, a page at a time.
#pragma once

#include <string>

// Shows the section after the line equal to directive ("$main") up to the
// next line starting with "$". True when the caller declined a page or broke
// off, so that no Continue prompt is due.
bool ShowHelp(const std::string& directive);

// The command interpreter's COPY: one file, named by DOS paths, to a file or
// into a folder, through the drive map.
#pragma once

#include <string>

// Copies source to destination (a file name, or a folder that takes the
// source's name); an empty destination means the current folder. Prints
// DOS's "1 file(s) copied" on success. Returns 0, or 1 with a message.
int DosCopy(const std::string& source, const std::string& destination);

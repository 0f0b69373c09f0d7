// Copying a host text file into the work folder with its Ctrl-F insert
// lines expanded (welcome, news, goodbye screens and bulletins).
#pragma once

#include <string>

// Copies source (full DOS path) to target (a name in the work folder). A
// line starting with Ctrl-F names a file whose lines replace it, or gives
// "insert [NAME] not found" (also logged). Fatal when the source or the
// target cannot be opened.
void CopyTextFile(const std::string& source, const std::string& target);

// A reply's text as it is posted: the lines of its text blocks (ended by
// E3h, running on across blocks) and the conversion of each line.
#pragma once

#include <string>
#include <vector>

constexpr char QwkLineEnd = '\xE3';
constexpr size_t MaxPostedLine = 255;

// Converts a posted line: F9h or FAh before "[" becomes ESC; in a stripped
// conference high bits are cleared and every ESC becomes "`", elsewhere a
// "`" before "[" becomes ESC; NUL, 18h and 1Ah become "~".
std::string CleanReplyLine(const std::string& line, bool strip);

// The lines of a reply's text blocks. The last block's trailing blanks and
// NULs are its padding; the characters after the last E3h make one more
// line. A line longer than 255 characters keeps its first 255; a leading
// "." becomes "*" unless dot lines are allowed; each line is cleaned.
std::vector<std::string> ReplyLines(const std::string& blocks, bool dotLinesAllowed, bool strip);

// The first line of a text block: its characters up to the first E3h, 127
// at most.
std::string FirstTextLine(const std::string& block);

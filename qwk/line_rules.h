// Turning one host text line into the bytes of a QWK text: ";rep" lines
// dropped, tear lines noted (short lines after them dropped), the "  Route:",
// ".ORIGIN:" and "##" kludge lines rewritten with a tear line put in front
// once, tabs expanded, and E3h after every line.
#pragma once

#include <string>
#include <string_view>

constexpr char QwkLineEnd = static_cast<char>(0xE3);
// A converted line holds its E3h within the door's 255-character texts.
constexpr size_t QwkLineLimit = 254;

// The conversion state of one message.
struct LineRules {
  bool TearLineSeen = false;  // a tear or kludge line was met; QwkNetTag "*"
};

// Appends the converted bytes of line (E3h included) to out; false when the
// line is dropped.
bool ConvertLine(LineRules& rules, std::string_view line, std::string& out);

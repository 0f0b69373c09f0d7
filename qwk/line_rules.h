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

// The converted bytes of line without the E3h that closes them, as a view of
// line itself (a plain line) or of scratch (a rewritten one), holding until
// either changes; false when the line is dropped.
bool ConvertLine(LineRules& rules, std::string_view line, std::string& scratch, std::string_view& text);

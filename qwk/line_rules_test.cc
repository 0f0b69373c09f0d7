// The line rules of packet texts, one message at a time.
#include "qwk/line_rules.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// The bytes of a message's lines after conversion, with E3h shown as "|".
std::string Convert(const std::vector<std::string>& lines, bool* tear = nullptr) {
  LineRules rules;
  std::string out, scratch;
  for (const std::string& line : lines) {
    std::string_view text;
    if (!ConvertLine(rules, line, scratch, text)) continue;
    out.append(text);
    out += QwkLineEnd;
  }
  for (char& c : out) {
    if (c == QwkLineEnd) c = '|';
  }
  if (tear) *tear = rules.TearLineSeen;
  return out;
}

}  // namespace

TEST(LineRules, Table) {
  const std::string fe = "\xFE";
  struct Case {
    std::vector<std::string> lines;
    std::string out;
    bool tear;
  } cases[] = {
      {{"hello", "", "x"}, "hello||x|", false},
      {{";rep 1", ";reply", "kept"}, "kept|", false},
      {{"text", "--- GT Power", "", "x", "ab"}, "text|--- GT Power|ab|", true},
      {{"---", "y"}, "---|", true},
      {{"----", ""}, "----||", false},
      {{".ORIGIN: 1:234/5 the system"}, "---| " + fe + " Node 1:234/5 the system|", true},
      {{"  Route: 1:2/3 4/5"}, "---| " + fe + " Path 1:2/3 4/5|", true},
      {{"##GTMAIL 1.0", "##ID 7"}, "---| " + fe + " GTMAIL 1.0| " + fe + " ID 7|", true},
      {{"--- tear", "##x"}, "--- tear| " + fe + " x|", true},
      {{"a\tb"}, "a        b|", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.lines[0]);
    bool tear = false;
    EXPECT_EQ(Convert(c.lines, &tear), c.out);
    EXPECT_EQ(tear, c.tear);
  }
}

TEST(LineRules, LengthLimits) {
  // A long origin line is cut to 79 after the rewrite.
  std::string origin = ".ORIGIN: " + std::string(100, 'n');
  std::string out = Convert({origin});
  EXPECT_EQ(out.size(), 4 + 79 + 1u);
  // Every line keeps its E3h: tabs that overflow the 255 characters are cut.
  std::string tabs(40, '\t');
  out = Convert({tabs});
  EXPECT_EQ(out, std::string(QwkLineLimit, ' ') + "|");
  out = Convert({std::string(255, 'y')});
  EXPECT_EQ(out, std::string(QwkLineLimit, 'y') + "|");
}

// The line rules of the packet's message texts.
#include "qwk/line_rules.h"

#include "common/text.h"

namespace {

constexpr char KludgeMark = static_cast<char>(0xFE);
constexpr size_t TabWidth = 8;
constexpr size_t OriginLimit = 79;

bool StartsWith(const std::string& line, const char* prefix) {
  return line.rfind(prefix, 0) == 0;
}

bool IsTearLine(const std::string& line) { return line == "---" || StartsWith(line, "--- "); }

// The rest of the line from a 0-based index on ("" when shorter).
std::string From(const std::string& line, size_t index) {
  return index < line.size() ? line.substr(index) : std::string();
}

// The rewritten kludge line, or false when the line is not one.
bool RewriteKludge(const std::string& line, std::string& rewritten) {
  std::string lead = std::string(" ") + KludgeMark + " ";
  if (StartsWith(line, "  Route:")) {
    rewritten = lead + "Path " + From(line, 9);
  } else if (StartsWith(line, ".ORIGIN:")) {
    rewritten = CutText(lead + "Node " + From(line, 9), OriginLimit);
  } else if (StartsWith(line, "##")) {
    rewritten = lead + From(line, 2);
  } else {
    return false;
  }
  return true;
}

std::string ExpandTabs(const std::string& line) {
  std::string expanded;
  for (char c : line) {
    if (c == '\t') {
      expanded.append(TabWidth, ' ');
    } else {
      expanded += c;
    }
  }
  return expanded;
}

}  // namespace

bool ConvertLine(LineRules& rules, const std::string& line, std::string& out) {
  if (StartsWith(line, ";rep")) return false;
  if (IsTearLine(line)) rules.TearLineSeen = true;
  if (rules.TearLineSeen && line.size() <= 1) return false;
  std::string text = line;
  std::string rewritten;
  if (RewriteKludge(line, rewritten)) {
    if (!rules.TearLineSeen) {
      out += "---";
      out += QwkLineEnd;
      rules.TearLineSeen = true;
    }
    text = rewritten;
  }
  out += CutText(ExpandTabs(text), QwkLineLimit);
  out += QwkLineEnd;
  return true;
}

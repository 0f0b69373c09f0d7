// The line rules of the packet's message texts.
#include "qwk/line_rules.h"

#include <algorithm>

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

// Appends text with every tab as eight blanks, at most limit characters.
void AppendExpanded(const std::string& text, size_t limit, std::string& out) {
  if (text.find('\t') == std::string::npos) {
    out.append(text, 0, limit);
    return;
  }
  size_t start = out.size();
  for (char c : text) {
    if (c == '\t') {
      out.append(TabWidth, ' ');
    } else {
      out += c;
    }
    if (out.size() - start >= limit) break;
  }
  out.resize(std::min(out.size(), start + limit));
}

}  // namespace

bool ConvertLine(LineRules& rules, const std::string& line, std::string& out) {
  if (StartsWith(line, ";rep")) return false;
  if (IsTearLine(line)) rules.TearLineSeen = true;
  if (rules.TearLineSeen && line.size() <= 1) return false;
  std::string rewritten;
  bool kludge = RewriteKludge(line, rewritten);
  if (kludge && !rules.TearLineSeen) {
    out += "---";
    out += QwkLineEnd;
    rules.TearLineSeen = true;
  }
  AppendExpanded(kludge ? rewritten : line, QwkLineLimit, out);
  out += QwkLineEnd;
  return true;
}

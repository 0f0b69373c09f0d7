// The line rules of the packet's message texts.
#include "qwk/line_rules.h"

#include <algorithm>
#include <iterator>

namespace {

constexpr char KludgeMark = static_cast<char>(0xFE);
constexpr size_t TabWidth = 8;
constexpr size_t OriginLimit = 79;

// The line starts with opening; the first characters are compared first,
// since nearly every line differs from every opening there.
bool Opens(std::string_view line, std::string_view opening) {
  return !line.empty() && line[0] == opening[0] && line.starts_with(opening);
}

bool IsTearLine(std::string_view line) { return Opens(line, "---") && (line.size() == 3 || line[3] == ' '); }

// The rest of the line from a 0-based index on ("" when shorter).
std::string_view From(std::string_view line, size_t index) {
  return index < line.size() ? line.substr(index) : std::string_view();
}

// A kludge line: its opening, the word it is rewritten with, where its
// text starts and how long the rewritten line may be.
struct KludgeRule {
  std::string_view Opening;
  const char* Word;
  size_t From;
  size_t Limit;
};
const KludgeRule KludgeRules[] = {
    {"  Route:", "Path ", 9, std::string::npos},
    {".ORIGIN:", "Node ", 9, OriginLimit},
    {"##", "", 2, std::string::npos},
};

// The rewritten kludge line, or false when the line is not one.
bool RewriteKludge(std::string_view line, std::string& rewritten) {
  for (const KludgeRule& rule : KludgeRules) {
    if (!Opens(line, rule.Opening)) continue;
    rewritten = {' ', KludgeMark, ' '};
    rewritten.append(rule.Word).append(From(line, rule.From));
    if (rewritten.size() > rule.Limit) rewritten.resize(rule.Limit);
    return true;
  }
  return false;
}

// Appends text with every tab as eight blanks, at most limit characters.
void AppendExpanded(std::string_view text, size_t limit, std::string& out) {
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

// A line that starts with none of the first characters of ";rep", of a
// tear line and of the kludge openings is taken as it stands.
bool MayBeSpecial(std::string_view line) {
  if (line.empty()) return false;
  if (line[0] == ';' || line[0] == '-') return true;
  return std::any_of(std::begin(KludgeRules), std::end(KludgeRules),
                     [&](const KludgeRule& rule) { return line[0] == rule.Opening[0]; });
}

// A kludge line rewritten into scratch, behind a tear line when none came yet.
bool ConvertKludge(LineRules& rules, std::string_view line, std::string& scratch, std::string_view& text) {
  std::string rewritten;
  if (!RewriteKludge(line, rewritten)) return false;
  scratch.clear();
  if (!rules.TearLineSeen) {
    scratch = "---";
    scratch += QwkLineEnd;
    rules.TearLineSeen = true;
  }
  AppendExpanded(rewritten, QwkLineLimit, scratch);
  text = scratch;
  return true;
}

}  // namespace

bool ConvertLine(LineRules& rules, std::string_view line, std::string& scratch, std::string_view& text) {
  bool special = MayBeSpecial(line);
  if (special && Opens(line, ";rep")) return false;
  if (special && IsTearLine(line)) rules.TearLineSeen = true;
  if (rules.TearLineSeen && line.size() <= 1) return false;
  if (special && ConvertKludge(rules, line, scratch, text)) return true;
  if (line.find('\t') == std::string_view::npos) {
    text = line.substr(0, QwkLineLimit);  // the line as it stands, not copied
    return true;
  }
  scratch.clear();
  AppendExpanded(line, QwkLineLimit, scratch);
  text = scratch;
  return true;
}

// Text helpers shared by every subsystem.
#include "common/text.h"

#include <algorithm>
#include <cctype>
#include <cstring>

namespace {

bool IsAsciiLetter(char ch) { return (ch >= 'a' && ch <= 'z') || (ch >= 'A' && ch <= 'Z'); }
char ToLower(char ch) { return (ch >= 'A' && ch <= 'Z') ? static_cast<char>(ch + 32) : ch; }

}  // namespace

char ToUpper(char ch) { return (ch >= 'a' && ch <= 'z') ? static_cast<char>(ch - 32) : ch; }

// Works on a copy, so the caller's text stays as it was. Bytes outside a..z, those above 127
// included, pass through unchanged.
std::string UpperCase(const std::string& text) {
  std::string result = text;
  for (char& ch : result) ch = ToUpper(ch);
  return result;
}

std::string SingleBlanks(const std::string& text) {
  std::string single;
  for (char ch : text) {
    // Only a blank that follows a blank already kept is skipped, so a leading or trailing run
    // still leaves one blank: "  A   B " becomes " A B ".
    if (ch == ' ' && !single.empty() && single.back() == ' ') continue;
    single += ch;
  }
  return single;
}

std::string ProperName(const std::string& text) {
  std::string single = SingleBlanks(text);
  bool startOfWord = true;
  for (char& ch : single) {
    if (IsAsciiLetter(ch)) ch = startOfWord ? ToUpper(ch) : ToLower(ch);
    // Set from the character just handled, for use on the next one. A digit or apostrophe clears
    // it too, so "o'NEIL-smith 4TH" becomes "O'neil-Smith 4th".
    startOfWord = (ch == '_' || ch == '.' || ch == '-' || ch == ' ');
  }
  if (!single.empty()) single[0] = ToUpper(single[0]);
  return single;
}

namespace {

constexpr size_t NameWidth = 25;

// A name in the form SameName compares, into a buffer of its own: runs of
// blanks as one, trailing blanks dropped, upper case, cut to NameWidth. The
// packet scan asks this of every message, so nothing is allocated.
struct ComparedName {
  char Text[NameWidth];
  size_t Length = 0;
};

ComparedName ComparedForm(std::string_view name) {
  ComparedName form;
  size_t length = 0;  // of the whole form before the cut
  bool lastBlank = false;
  for (char ch : name) {
    if (ch == ' ' && lastBlank) continue;
    lastBlank = ch == ' ';
    if (length < NameWidth) form.Text[length] = ToUpper(ch);
    // Counts on past the buffer, so that the trailing blank is judged on the whole name and not on
    // its first 25 characters.
    ++length;
  }
  // Runs are already single, so one step back drops all trailing blanks, and a name of blanks
  // alone gets length 0. A leading blank stays and counts in the comparison.
  if (lastBlank) --length;
  form.Length = std::min(length, NameWidth);
  return form;
}

}  // namespace

bool SameName(std::string_view a, std::string_view b) {
  ComparedName first = ComparedForm(a);
  ComparedName second = ComparedForm(b);
  // The lengths must be compared first: Text is set only up to Length, and the bytes after it hold
  // nothing defined.
  return first.Length == second.Length && std::memcmp(first.Text, second.Text, first.Length) == 0;
}

std::string TrimRight(const std::string& text) {
  size_t end = text.size();
  while (end > 0 && text[end - 1] == ' ') --end;
  return text.substr(0, end);
}

std::string TrimLeft(const std::string& text) {
  size_t start = 0;
  while (start < text.size() && text[start] == ' ') ++start;
  return text.substr(start);
}

std::string PadRight(const std::string& text, size_t width) {
  return text.size() >= width ? text : text + std::string(width - text.size(), ' ');
}

std::string PadLeft(const std::string& text, size_t width) {
  return text.size() >= width ? text : std::string(width - text.size(), ' ') + text;
}

std::string ZeroPad(const std::string& text, size_t width) {
  return text.size() >= width ? text : std::string(width - text.size(), '0') + text;
}

std::string IntToText(int64_t value) { return std::to_string(value); }

bool IsNumber(const std::string& text) {
  size_t i = 0;
  while (i < text.size() && text[i] == ' ') ++i;
  size_t signAt = i;
  if (i < text.size() && (text[i] == '-' || text[i] == '+')) ++i;
  // Refuses an empty text, blanks alone and a bare sign. Past this point text[signAt] exists,
  // which the last line relies on.
  if (i == text.size()) return false;
  int64_t value = 0;
  for (; i < text.size(); ++i) {
    if (text[i] < '0' || text[i] > '9') return false;
    value = value * 10 + (text[i] - '0');
    // Tested after every digit, so value cannot overflow 64 bits however long the text is.
    // 2147483648 itself must pass here, because it is valid after a minus sign.
    if (value > 2147483648LL) return false;
  }
  // The negative range reaches one further: "-2147483648" is a number, "2147483648" is not.
  return text[signAt] == '-' ? value <= 2147483648LL : value <= 2147483647LL;
}

int32_t TextToInt(const std::string& text) {
  if (!IsNumber(text)) return 0;
  // IsNumber has already limited form and range, so stoll cannot throw here and the cast loses
  // nothing.
  return static_cast<int32_t>(std::stoll(TrimLeft(text)));
}

std::string NulTrim(const std::string& field) {
  size_t end = field.find('\0');
  return end == std::string::npos ? field : field.substr(0, end);
}

std::string StoreFixed(const std::string& text, size_t n) {
  std::string result = text.substr(0, n);
  // The result is n bytes exactly. A text of n or more characters fills the field and leaves no
  // NUL; NulTrim then returns the field whole.
  result.resize(n, '\0');
  return result;
}

std::string RepeatChar(int count, char ch) {
  // Must come before the cast to size_t, which would turn a negative count into a huge length.
  if (count < 0) count = 0;
  if (count > 255) count = 255;
  return std::string(static_cast<size_t>(count), ch);
}

std::string CutText(const std::string& text, size_t n) {
  return text.size() > n ? text.substr(0, n) : text;
}

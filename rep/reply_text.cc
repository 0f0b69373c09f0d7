// Turning a reply's text blocks into the lines that are posted.
#include "rep/reply_text.h"

#include "qwk/qwk_header.h"

namespace {

constexpr char Esc = 0x1B;
constexpr size_t MaxFirstLine = 127;

bool BeforeBracket(const std::string& line, size_t i) { return i + 1 < line.size() && line[i + 1] == '['; }

std::string FinishLine(std::string line, bool dotLinesAllowed, bool strip) {
  // Done before cleaning, so the test sees the character as it was written in the reply.
  if (!dotLinesAllowed && !line.empty() && line[0] == '.') line[0] = '*';
  return CleanReplyLine(line, strip);
}

}  // namespace

std::string CleanReplyLine(const std::string& line, bool strip) {
  std::string clean = line;
  for (size_t i = 0; i < clean.size(); ++i) {
    // Needs a pass of its own before the high bits go: in a stripped conference F9h would
    // otherwise turn into "y", where now it becomes ESC and then "`".
    if ((clean[i] == '\xF9' || clean[i] == '\xFA') && BeforeBracket(clean, i)) clean[i] = Esc;
  }
  for (size_t i = 0; i < clean.size(); ++i) {
    char& ch = clean[i];
    if (strip) {
      // The bit is cleared before the tests below, so 9Bh becomes ESC and then "`", and 80h
      // becomes NUL and then "~".
      ch = static_cast<char>(static_cast<unsigned char>(ch) & 0x7F);
      if (ch == Esc) ch = '`';
    } else if (ch == '`' && BeforeBracket(clean, i)) {
      ch = Esc;
    }
    if (ch == '\0' || ch == 0x18 || ch == 0x1A) ch = '~';
  }
  return clean;
}

std::vector<std::string> ReplyLines(const std::string& blocks, bool dotLinesAllowed, bool strip) {
  size_t end = blocks.size();
  // Trimming stops at the start of the last block; text shorter than one block may be trimmed down
  // to nothing.
  size_t lastBlock = end >= QwkBlockSize ? end - QwkBlockSize : 0;
  while (end > lastBlock && (blocks[end - 1] == ' ' || blocks[end - 1] == '\0')) --end;
  std::vector<std::string> lines;
  std::string line;
  for (size_t i = 0; i < end; ++i) {
    if (blocks[i] == QwkLineEnd) {
      lines.push_back(FinishLine(line, dotLinesAllowed, strip));
      line.clear();
    } else if (line.size() < MaxPostedLine) {
      // Characters past the limit are dropped up to the next E3h and do not start a new line.
      line += blocks[i];
    }
  }
  if (!line.empty()) lines.push_back(FinishLine(line, dotLinesAllowed, strip));
  return lines;
}

std::string FirstTextLine(const std::string& block) {
  std::string line = block.substr(0, block.find(QwkLineEnd));
  return line.substr(0, MaxFirstLine);
}

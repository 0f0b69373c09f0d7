// Text copy with insert-line expansion.
#include "qwk/copy_text_file.h"

#include "common/text.h"
#include "platform/dos/dos.h"
#include "session/close_file.h"
#include "session/fatal.h"
#include "session/log.h"

namespace {

// Copies a text file line by line and puts a named file's lines in place of each marked line.
// Inserted lines are not checked for the mark, so inserts do not nest.
constexpr char InsertMark = 0x06;  // Ctrl-F

// Copies the lines of an insert file as they are; false when it cannot be opened.
bool CopyInsert(const std::string& name, DosFile& out) {
  DosFile insert;
  if (DosOpenText(insert, name) != DosOk) return false;
  std::string line;
  // A read error here just ends the insert and keeps the lines already copied, while one in the
  // main source goes to CheckIo.
  while (!DosTextEof(insert) && DosReadLine(insert, line) == DosOk) {
    CheckIo(DosWriteLine(out, line));
  }
  CloseAfterUse(insert);
  return true;
}

}  // namespace

void CopyTextFile(const std::string& source, const std::string& target) {
  DosFile in;
  DosFile out;
  NoteFileName(DosFullPath(source));
  // The source is opened first, so a missing one leaves no empty target behind.
  CheckIo(DosOpenText(in, source));
  NoteFileName(DosFullPath(target));
  CheckIo(DosCreateText(out, target));
  std::string line;
  while (!DosTextEof(in)) {
    CheckIo(DosReadLine(in, line));
    if (!line.empty() && line[0] == InsertMark) {
      std::string name = line.substr(1);
      if (!CopyInsert(name, out)) {
        std::string notice = "insert [" + UpperCase(name) + "] not found";
        CheckIo(DosWriteLine(out, notice));
        LogLine(notice);
      }
      continue;
    }
    CheckIo(DosWriteLine(out, line));
  }
  CloseAfterUse(in);
  CloseAfterUse(out);
}

// Text copy with insert-line expansion.
#include "qwk/copy_text_file.h"

#include "common/text.h"
#include "platform/dos/dos.h"
#include "session/fatal.h"
#include "session/log.h"

namespace {

// A text file is copied line by line, and a line that starts with the mark is replaced by the
// lines of the file it names. A missing insert leaves a notice in the copy and the log, and
// copying goes on. Marks inside an insert are not expanded, so inserts cannot nest or loop.
constexpr char InsertMark = 0x06;  // Ctrl-F

// Copies the lines of an insert file as they are; false when it cannot be opened.
bool CopyInsert(const std::string& name, DosFile& out) {
  DosFile insert;
  if (DosOpenText(insert, name) != DosOk) return false;
  std::string line;
  // A read error ends the insert early without a notice; what was read so far stays in the copy.
  while (!DosTextEof(insert) && DosReadLine(insert, line) == DosOk) {
    DosWriteLine(out, line);
    CheckIo();
  }
  DosClose(insert);
  return true;
}

}  // namespace

void CopyTextFile(const std::string& source, const std::string& target) {
  DosFile in;
  DosFile out;
  NoteFileName(DosFullPath(source));
  DosOpenText(in, source);
  CheckIo();
  NoteFileName(DosFullPath(target));
  DosCreateText(out, target);
  CheckIo();
  std::string line;
  while (!DosTextEof(in)) {
    DosReadLine(in, line);
    CheckIo();
    if (!line.empty() && line[0] == InsertMark) {
      std::string name = line.substr(1);
      if (!CopyInsert(name, out)) {
        std::string notice = "insert [" + UpperCase(name) + "] not found";
        DosWriteLine(out, notice);
        CheckIo();
        LogLine(notice);
      }
      continue;
    }
    DosWriteLine(out, line);
    CheckIo();
  }
  DosClose(in);
  DosClose(out);
}

// NEWFILES.DAT: the FILES.BBS entries of the files uploaded since the
// caller's last scan, or a ready-made list named by the configuration.
#include "qwk/companion_files.h"

#include "common/text.h"
#include "platform/dos/dos.h"
#include "session/close_file.h"
#include "session/door_config.h"
#include "session/door_session.h"
#include "session/fatal.h"
#include "session/log.h"
#include "store/user_settings.h"
#include "terminal/terminal.h"

namespace {

// Collects the list entries of newly uploaded files into NEWFILES.DAT, or copies a ready-made list
// whole. The folder is walked file by file while FileList keeps its place in FILES.BBS between
// searches, so files met in list order are found in one pass. Each reader step loads the next line
// ahead, and the searching and copying functions work on that line. The output file is created
// with its first line, so a scan that finds nothing creates none.
constexpr size_t NameColumns = 12;
constexpr char NewFilesName[] = "NEWFILES.DAT";

// FILES.BBS read line by line with the line the search stands on.
struct FileList {
  DosFile File;
  std::string Path;
  std::string Current;
  // True until a line has been loaded, so a list that was never opened matches nothing.
  bool AtEnd = true;
};

// The list being written; created with its first line.
struct NewFiles {
  DosFile File;
};

void Advance(FileList& list) {
  // A read error ends the list just as the end of the file does.
  if (DosTextEof(list.File) || DosReadLine(list.File, list.Current) != DosOk) {
    list.AtEnd = true;
    list.Current.clear();
    return;
  }
  list.AtEnd = false;
}

bool OpenList(FileList& list) {
  NoteFileName(DosFullPath(list.Path));
  if (DosOpenText(list.File, list.Path) != DosOk) return false;
  Advance(list);
  return true;
}

void Rewind(FileList& list) {
  CloseAfterUse(list.File);
  OpenList(list);
}

void WriteNewLine(NewFiles& out, const std::string& line) {
  if (!DosIsOpen(out.File)) {
    NoteFileName(DosFullPath(NewFilesName));
    CheckIo(DosCreateText(out.File, NewFilesName));
  }
  CheckIo(DosWriteLine(out.File, line));
}

// The entry's first line names the file in its first 12 columns.
bool NamesFile(const FileList& list, const std::string& padded) {
  // padded must already be 12 columns wide. The line is cut and padded the same way, so a line
  // shorter than the name columns compares properly.
  return !list.AtEnd && PadRight(list.Current.substr(0, NameColumns), NameColumns) == padded;
}

// The current line is tested before any advance, so a match the list already stands on is not
// skipped.
bool SearchOn(FileList& list, const std::string& padded) {
  while (!list.AtEnd && !NamesFile(list, padded)) Advance(list);
  return NamesFile(list, padded);
}

bool IsContinuation(const std::string& line) {
  // The bar is searched from the second character on, the first being the blank that marks the
  // line.
  return !line.empty() && line[0] == ' ' && line.find('|', 1) != std::string::npos;
}

// Leaves the list on the first line after the entry, where the search for the next file goes on.
void CopyEntry(FileList& list, NewFiles& out) {
  WriteNewLine(out, list.Current);
  Advance(list);
  while (!list.AtEnd && IsContinuation(list.Current)) {
    WriteNewLine(out, list.Current);
    Advance(list);
  }
}

// The parts match anywhere in the name, so "FILES." excludes FILES.BBS as well as NEWFILES.DAT.
// The name must be in upper case.
bool Excluded(const std::string& name) {
  for (const char* part : {"FILES.", ".CTL", ".IDX", ".REP"}) {
    if (name.find(part) != std::string::npos) return true;
  }
  return false;
}

void ScanFolder(const std::string& folder, FileList& list, NewFiles& out) {
  bool first = true;
  DosSearch search;
  for (int result = DosFindFirst(folder + "\\*.*", 0, search); result == DosOk;
       result = DosFindNext(search)) {
    std::string padded = PadRight(UpperCase(search.Name), NameColumns);
    if (Excluded(padded) || !NewerThanLastScan(search.Time)) continue;
    Print(padded + "\r");
    if (first || list.AtEnd) Rewind(list);
    first = false;
    // The entry may stand above the current line, so a failed search is repeated once from the
    // top. A file without an entry is skipped and leaves the list at its end, which makes the next
    // file rewind first.
    if (!SearchOn(list, padded)) {
      Rewind(list);
      if (!SearchOn(list, padded)) continue;
    }
    CopyEntry(list, out);
  }
}

// A ready-made list: copied whole. False when the source is not a file.
bool CopyReadyList(const std::string& source, NewFiles& out) {
  DosSearch search;
  // Attribute 0 finds ordinary files only, so a source that names a folder returns false and the
  // caller goes on to its FILES.BBS.
  if (source.empty() || DosFindFirst(source, 0, search) != DosOk) return false;
  FileList list;
  list.Path = source;
  if (!OpenList(list)) return false;
  while (!list.AtEnd) {
    WriteNewLine(out, list.Current);
    Advance(list);
  }
  CloseAfterUse(list.File);
  return true;
}

void ScanComplete(FileList& list, NewFiles& out) {
  Print(Ansi.Bold + Ansi.Yellow + "New file scan complete." + Ansi.Reset + Ansi.LineEnd);
  // Either file may be closed already or never opened: a ready-made list is closed after copying,
  // and the output exists only once a line was written.
  CloseIfOpen(list.File);
  CloseIfOpen(out.File);
}

}  // namespace

void NewFileScan() {
  if (!Settings.ScanUploads || HasDoorOption('N')) {
    Print(Ansi.Bold + Ansi.Yellow + "New file scan skipped." + Ansi.Reset + Ansi.LineEnd);
    return;
  }
  Print(Ansi.Reset);
  NewFiles out;
  FileList list;
  // The same setting names either a list file or the upload folder; the file is tried first.
  if (CopyReadyList(Config.NewFilesSource, out)) {
    ScanComplete(list, out);
    return;
  }
  list.Path = Config.NewFilesSource + "\\FILES.BBS";
  if (!OpenList(list)) {
    std::string notice = Config.NewFilesSource + "\\FILES.BBS not found.";
    Print(Ansi.Bold + Ansi.Red + notice + Ansi.Reset + Ansi.LineEnd);
    LogLine(notice);
    return;
  }
  ScanFolder(Config.NewFilesSource, list, out);
  ScanComplete(list, out);
}

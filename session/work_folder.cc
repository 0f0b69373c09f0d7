// Cleaning the work folder.
#include "session/work_folder.h"

#include <algorithm>
#include <vector>

#include "platform/dos/dos.h"
#include "session/door_config.h"

namespace {

// The closers are the program's, not a session's: they outlive every reset.
std::vector<void (*)()> WorkFileClosers;

}  // namespace

void AddWorkFileCloser(void (*closer)()) {
  if (std::find(WorkFileClosers.begin(), WorkFileClosers.end(), closer) != WorkFileClosers.end()) return;
  WorkFileClosers.push_back(closer);
}

void DeleteMatching(const std::string& pattern) {
  DosSearch search;
  std::vector<std::string> names;
  for (int result = DosFindFirst(pattern, DosAttrArchive | DosAttrReadOnly, search); result == DosOk;
       result = DosFindNext(search)) {
    names.push_back(search.Name);
  }
  for (const std::string& name : names) (void)DosDeleteFile(name);  // missing or held: left as it is
}

void CleanWorkDirectory() {
  for (void (*closer)() : WorkFileClosers) closer();
  static const char* const WorkFiles[] = {"NORDA.LST", "DOOR.ID",  "CONTROL.DAT",  "WELCOME",
                                          "NEWS",      "GOODBYE",  "NEWFILES.DAT", "NETFLAGS.DAT",
                                          "MESSAGES.DAT"};
  // Most are not there at any one time; one that cannot go is emptied at the next start.
  for (const char* name : WorkFiles) (void)DosDeleteFile(name);
  DeleteMatching("*.NDX");
  DeleteMatching("BLT*.*");
  for (const char* extension : {".PTR", ".REP", ".MSG"}) (void)DosDeleteFile(Config.BbsId + extension);
}

uint32_t EmptyWorkDirectory() {
  for (void (*closer)() : WorkFileClosers) closer();
  uint32_t removed = 0;
  // Only the root of a drive is refused, and start-up has made sure this
  // is the work folder; what cannot be removed inside it is passed over.
  (void)DosEmptyCurrentFolder(removed);
  return removed;
}

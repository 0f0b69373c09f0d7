// The opener of the host's control files, with the sharing retry of a
// multi-line installation.
#include "session/control_file.h"

#include "common/text.h"
#include "session/door_session.h"
#include "session/fatal.h"
#include "session/log.h"

// Maps a kind to its path, and opens or makes such files so that failures end in CheckIo with the
// full name already noted. OpenControlFile sets the sharing retry before each open;
// MakeControlFile leaves that to its caller.
std::string ControlFileName(const std::string& folder, int kind) {
  switch (kind) {
    case UserCtlFile: return folder + "\\USER.CTL";
    case MessageCtlFile: return folder + "\\MESSAGE.CTL";
    case UserMsgCtlFile: return folder + "\\USER_MSG.CTL";
    case UserMsgIdxFile: return folder + "\\USER_MSG.IDX";
    case UserIdxFile: return folder + "\\USER.IDX";
    case FilesCtlFile: return folder + "\\FILES.CTL";
    case FilesIdxFile: return folder + "\\FILES.IDX";
    default: return folder;
  }
}

void SetShareRetry(int) {
  if (!Session.MultiLine) return;
  int result = DosSetShareRetry(25, 2);
  // A refused retry setting is only shown; the open that follows still decides whether the door
  // goes on.
  if (result != DosOk) ShowLocalNote("Retry [" + IntToText(result) + "]");
}

void OpenControlFile(DosFile& file, const std::string& folder, int kind, uint32_t recordSize) {
  std::string name = ControlFileName(folder, kind);
  SetShareRetry(kind);
  NoteFileName(DosFullPath(name));
  CheckIo(DosOpenRecords(file, name, recordSize));
}

bool MakeControlFile(const std::string& name, const std::string& bytes, uint32_t headerSize) {
  NoteFileName(DosFullPath(name));
  int result = DosMakeWholeFile(name, bytes, headerSize);
  // Finding the file there is a normal outcome, so it must be sorted out before CheckIo would make
  // it fatal.
  if (result == DosFileExists) return false;
  CheckIo(result);
  return true;
}

// The activity log: NORDA<node>.LOG in LogDir, or the host's GT.LOG with
// option P; nothing at all with option O. Kept open from the first line
// until the door leaves.
#include "session/log.h"

#include "common/text.h"
#include "platform/dos/dos.h"
#include "platform/video/video.h"
#include "session/append_text.h"
#include "session/close_file.h"
#include "session/door_session.h"
#include "session/fatal.h"

namespace {

struct ActivityLogState {
  DosFile File;
  bool OpenFailed = false;  // an open failed once: the log is not tried again
  bool Opened = false;      // opened once in this session (it may be reopened)
};
ActivityLogState ActivityLog;

[[maybe_unused]] const bool ActivityLogReset = AddRecordReset(ResetActivityLog);

std::string ActivityLogName() {
  if (HasDoorOption('P')) return Host.LogDir + "\\GT.LOG";
  return Host.LogDir + "\\NORDA" + IntToText(Session.Node) + ".LOG";
}

// Opens the log for appending, creating it when it does not exist yet.
bool OpenActivityLog() {
  if (ActivityLog.OpenFailed) return false;
  std::string name = ActivityLogName();
  NoteFileName(name);
  if (int result = AppendOrCreateText(ActivityLog.File, name)) {
    ActivityLog.OpenFailed = true;
    CheckIo(result);
    return false;
  }
  // Each session starts after a blank line; reopening after the send's own
  // GT.LOG lines goes on without one. The blank line only parts two
  // sessions: the log line written next tells when the log takes no lines.
  if (!HasDoorOption('P') && !ActivityLog.Opened) (void)DosWriteLine(ActivityLog.File, "");
  ActivityLog.Opened = true;
  return true;
}

std::string LogLineText(const std::string& text) {
  std::string date = Clock.DateText.substr(0, 5);
  if (HasDoorOption('P')) return date + " " + Clock.ClockText + " " + "  ; " + text;
  return date + " " + Clock.ClockText + "  " + text;
}

}  // namespace

void LogLine(const std::string& text) {
  if (HasDoorOption('O')) return;
  if (!DosIsOpen(ActivityLog.File) && !OpenActivityLog()) return;
  if (DosWriteLine(ActivityLog.File, CutText(LogLineText(text), 255)) != DosOk) {
    ShowLocalNote("warning: unable to log error message to disk\r\n");
  }
}

void ShowLocalNote(const std::string& text) {
  ConsoleWriteText(text);
  VideoFlush();
}

std::string HostLogStamp() { return Clock.DateText.substr(0, 5) + " " + Clock.ClockText.substr(0, 5); }

void CloseActivityLog() {
  CloseIfOpen(ActivityLog.File);
}

void ResetActivityLog() {
  CloseActivityLog();
  ActivityLog = ActivityLogState{};
}

// RunExternal: port, screen and timing around one swapped-out child.
#include "external/run_external.h"

#include <algorithm>

#include "common/text.h"
#include "external/exec_swap.h"
#include "platform/dos/dos.h"
#include "platform/video/video.h"
#include "session/door_session.h"
#include "session/fatal.h"
#include "terminal/serial/serial.h"
#include "terminal/terminal.h"

ChildRunRecord ChildRun;

namespace {

[[maybe_unused]] const bool ChildRunReset = AddRecordReset([] { ChildRun = ChildRunRecord{}; });

constexpr int StatusRow = 24;
constexpr int PathCentreColumn = 58;

// Keeps the cursor in the saved-cursor slot that ESC [s uses, and the 4000
// bytes of video memory in the door image, so they come back only when the
// swap-in does.
void SaveLocalScreen() {
  SaveLocalCursor();
  uint16_t segment = VideoSegment();
  for (uint16_t offset = 0; offset < ScreenSaveBytes; ++offset)
    Image.ScreenSave[offset] = VideoPeek(segment, offset);
}

void RestoreLocalScreen() {
  uint16_t segment = VideoSegment();
  for (uint16_t offset = 0; offset < ScreenSaveBytes; ++offset)
    VideoPoke(segment, offset, Image.ScreenSave[offset]);
  ConsoleWindow(1, 1, ScreenColumns, ScreenRows - 1);
  RestoreLocalCursor();
}

}  // namespace

void ShowChildScreen(const std::string& path) {
  ConsoleWindow(1, 1, ScreenColumns, ScreenRows);
  ConsoleClearWindow();
  WriteStatus(0, StatusRow, StatusAttribute,
              RepeatChar(37, ' ') + static_cast<char>(0xB3) + RepeatChar(42, ' '));
  WriteStatus(1, StatusRow, StatusAttribute, CutText(Session.UserName + "~" + Session.UserInfo, 36));
  int column = std::max(0, PathCentreColumn - static_cast<int>(path.size() / 2));
  WriteStatus(column, StatusRow, StatusAttribute, CutText(path, ScreenColumns - column));
  ConsoleWriteText("Swapping out " + Swapping.Notice + " ...\r\n");
}

ChildRunRecord RunExternal(const std::string& path, const std::string& tail) {
  Print(Ansi.Reset);
  if (!Session.LocalMode) ClosePort(Session.ComPort, false);  // DTR and RTS stay up
  SaveLocalScreen();
  ShowChildScreen(path);
  VideoFlush();
  VideoSuspend();

  // The door holds no DOS vectors of its own across a child: the serial
  // handler is the only one it installs, and ClosePort has given it back.
  double start = SecondsOfDay();
  uint16_t result = SwapAndExec(path, tail);
  ChildRun.LastRunSeconds = SecondsOfDay() - start;
  ChildRun.LastExitStatus = ChildExitStatus();

  VideoResume();
  RestoreLocalScreen();
  if (Session.LineOpen) OpenPort(Session.ComPort, Session.PortSpeed, 8, 1, 'N');
  if (result != 0) FatalError(IntToText(result) + " on exec(" + path + ")");
  NoteFileName(Session.WorkDirectory);
  CheckIo(DosChangeDir(Session.WorkDirectory));
  ForceStatusRefresh();
  return ChildRun;
}

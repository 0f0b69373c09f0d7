// Reading a board's state on first use.
#include "msgbase/board_state.h"

#include "msgbase/board_limits.h"
#include "platform/dos/dos.h"
#include "session/control_file.h"
#include "session/door_config.h"
#include "session/fatal.h"
#include "store/user_msg.h"

void PrepareBoard(int conference) {
  ConferenceEntry& entry = Conferences[conference];
  // The message base is looked at first, as its reading comes first: a
  // board without one is told by its MESSAGE.CTL, and gets no user files.
  std::string headers = ControlFileName(entry.BoardFolder, MessageCtlFile);
  NoteFileName(DosFullPath(headers));
  uint32_t bytes = 0;
  CheckIo(DosFileSize(headers, bytes));
  MakeMissingUserMsgFiles(conference);
  entry.BoardUnread = true;
}

void NeedBoardState(int conference) {
  if (!ConferenceExists(conference)) return;
  ConferenceEntry& entry = Conferences[conference];
  if (!entry.BoardUnread) return;
  ReadBoardLimits(conference);
  LoadCallerMembership(conference);
  // Only once both are read: a fatal error on the way leaves the door anyway.
  entry.BoardUnread = false;
}

void NeedEveryBoardState() {
  for (int n = 0; n < ConferenceCount; ++n) NeedBoardState(n);
}

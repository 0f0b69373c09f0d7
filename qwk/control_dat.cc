// CONTROL.DAT: the system, the caller, the conferences and the screens of
// the packet, for the offline reader.
#include "qwk/companion_files.h"

#include "common/text.h"
#include "platform/dos/dos.h"
#include "qwk/download.h"
#include "session/door_config.h"
#include "session/door_session.h"
#include "session/fatal.h"
#include "terminal/terminal.h"

namespace {

// Writes CONTROL.DAT strictly by line position: eleven system and caller lines, a number and name
// pair for each named conference, then three screen lines. The message count and CompanionFlags
// are read as they stand, so the scan and the welcome, news and goodbye steps must have run
// before. Each write passes through CheckIo.
void WriteControlLine(DosFile& file, const std::string& line) {
  CheckIo(DosWriteLine(file, line));
}

}  // namespace

// MM-DD-YYYY,HH:MM:00 from DateText and ClockText; the month keeps the blank
// of DateText, the hour's blank becomes "0".
std::string ControlDateLine() {
  // A DateText starting " 3-07" and a ClockText starting " 9:05" in 2024 give "
  // 3-07-2024,09:05:00".
  std::string monthDay = Clock.DateText.substr(0, 5);
  std::string clock = Clock.ClockText.substr(0, 5);
  if (!clock.empty() && clock[0] == ' ') clock[0] = '0';
  return monthDay + "-" + IntToText(DosNow().Year) + "," + clock + ":00";
}

void WriteControlDat() {
  DosFile file;
  NoteFileName(DosFullPath("CONTROL.DAT"));
  CheckIo(DosCreateText(file, "CONTROL.DAT"));
  // Counts by the same test that picks the pairs below. The header takes the count less one: three
  // named conferences give 2.
  int configured = 0;
  for (const ConferenceEntry& entry : Conferences) {
    if (!entry.ConferenceName.empty()) ++configured;
  }
  for (const std::string& line :
       {Config.BbsName, Config.BbsCity, Config.BbsPhone, Config.SysopName + ", Sysop",
        "00000," + Config.BbsId, ControlDateLine(), UpperCase(Session.QwkUserName), std::string(),
        std::string("0"), IntToText(Build.PacketMessageCount), IntToText(configured - 1)}) {
    WriteControlLine(file, line);
  }
  for (int n = 0; n < ConferenceCount; ++n) {
    if (Conferences[n].ConferenceName.empty()) continue;
    // The number is the table index, so unnamed entries leave gaps in the numbering.
    WriteControlLine(file, IntToText(n));
    WriteControlLine(file, Conferences[n].ConferenceName);
  }
  // A screen left out still gets its empty line, which keeps the later ones in place.
  WriteControlLine(file, CompanionFlags.WelcomeAdded ? "WELCOME" : "");
  WriteControlLine(file, CompanionFlags.NewsAdded ? "NEWS" : "");
  WriteControlLine(file, CompanionFlags.GoodbyeAdded ? "GOODBYE" : "");
  CheckIo(DosClose(file));
}

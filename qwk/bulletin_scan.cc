// The bulletins changed since the caller's last scan, as BLT-0.<number>.
#include "qwk/companion_files.h"

#include <vector>

#include "common/text.h"
#include "platform/dos/dos.h"
#include "qwk/copy_text_file.h"
#include "session/close_file.h"
#include "session/door_session.h"
#include "store/user_settings.h"
#include "terminal/terminal.h"

namespace {

// Picks files whose whole name is a number below 1000 and whose time stamp is later than the last
// scan, then copies each through CopyTextFile into the work folder. The names are collected first,
// so the directory search has ended before a file is opened or created.
constexpr int BulletinLimit = 1000;

bool IsBulletinName(const std::string& name) {
  if (name.empty() || name.size() > 8) return false;  // 8.3 names: the number fits
  for (char c : name) {
    if (c < '0' || c > '9') return false;
  }
  return TextToInt(name) < BulletinLimit;
}

// The colour version NAME.CBS when it can be opened, else NAME itself.
std::string BulletinSource(const std::string& folder, const std::string& name) {
  std::string colour = folder + "\\" + name + ".CBS";
  DosFile probe;
  // CopyTextFile ends in a fatal error on a source that does not open, so the colour version is
  // tried here first.
  if (DosOpenText(probe, colour) == DosOk) {
    CloseAfterUse(probe);
    return colour;
  }
  return folder + "\\" + name;
}

}  // namespace

void BulletinScan() {
  if (!Settings.ScanBulletins) {
    Print(Ansi.Bold + Ansi.Yellow + "New bulletin scan skipped." + Ansi.Reset + Ansi.LineEnd);
    return;
  }
  Print(Ansi.Reset);
  std::vector<std::string> bulletins;
  DosSearch search;
  for (int result = DosFindFirst(Host.BulletinDir + "\\*.", 0, search); result == DosOk;
       result = DosFindNext(search)) {
    std::string name = UpperCase(search.Name);
    // The plain file's time decides; a newer .CBS alone selects nothing.
    if (IsBulletinName(name) && NewerThanLastScan(search.Time)) bulletins.push_back(name);
  }
  for (const std::string& name : bulletins) {
    // The carriage return lets the next number overwrite this one; the padding wipes leftover
    // digits, as when "12" follows "100".
    Print(PadRight(name, 3) + "\r");
    CopyTextFile(BulletinSource(Host.BulletinDir, name), "BLT-0." + name);
  }
  Print(Ansi.Bold + Ansi.Yellow + "New bulletin scan complete." + Ansi.Reset + Ansi.LineEnd);
}

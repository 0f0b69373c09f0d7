// The system's welcome, news and goodbye screens in the packet.
#include "qwk/companion_files.h"

#include "platform/dos/dos.h"
#include "qwk/copy_text_file.h"
#include "session/door_config.h"
#include "session/door_session.h"
#include "store/user_settings.h"
#include "terminal/terminal.h"

CompanionState CompanionFlags;

namespace {
[[maybe_unused]] const bool CompanionFlagsReset = AddRecordReset([] { CompanionFlags = CompanionState{}; });
}  // namespace

namespace {

struct ScreenFile {
  const std::string& Source;
  const char* Target;  // name in the packet
  const char* Words;   // "Welcome file"
  const char* Adding;  // "Adding welcome file."
};

void Notice(const std::string& colour, const std::string& text) {
  Print(Ansi.Bold + colour + text + Ansi.Reset + Ansi.LineEnd);
}

// Looks the screen up; false (and the notice) when it is missing.
bool FindScreen(const ScreenFile& screen, DosSearch& search) {
  if (!screen.Source.empty() && DosFindFirst(screen.Source, 0, search) == DosOk) return true;
  Notice(Ansi.Red, std::string(screen.Words) + " not found.");
  return false;
}

// Adds the screen when wanted; true when it went in.
bool AddScreen(const ScreenFile& screen, bool (*wanted)(const DosSearch& found)) {
  DosSearch search;
  if (!FindScreen(screen, search)) return false;
  if (!wanted(search)) {
    Notice(Ansi.Yellow, std::string(screen.Words) + " skipped.");
    return false;
  }
  Notice(Ansi.Yellow, screen.Adding);
  CopyTextFile(screen.Source, screen.Target);
  return true;
}

bool WelcomeGoodbyeWanted(const DosSearch&) { return Settings.WelcomeGoodbye != 0; }

bool NewsWanted(const DosSearch& found) {
  if (HasDoorOption('A')) return true;
  if (Settings.NewsMode) return !HasDoorOption('C');
  return NewerThanLastScan(found.Time);
}

}  // namespace

bool NewerThanLastScan(uint32_t stamp) {
  return static_cast<int32_t>(stamp) > static_cast<int32_t>(Settings.LastScanTime);
}

void AddWelcome() {
  CompanionFlags.WelcomeAdded = AddScreen(
      {Config.WelcomeFile, "WELCOME", "Welcome file", "Adding welcome file."}, WelcomeGoodbyeWanted);
}

void AddNews() {
  CompanionFlags.NewsAdded =
      AddScreen({Config.NewsFile, "NEWS", "News file", "Adding news file."}, NewsWanted);
}

void AddGoodbye() {
  CompanionFlags.GoodbyeAdded = AddScreen(
      {Config.GoodbyeFile, "GOODBYE", "Goodbye file", "Adding goodbye file."}, WelcomeGoodbyeWanted);
}

// The caller's answers at the menus: a local session on a small sample
// host, the input typed at the main menu and at whatever it leads to
// (Select, the settings editor, Reset, the user list, help, a download,
// Goodbye). Once the keys run out the clock runs on, so every session ends:
// through Goodbye or Quit, a refusal, or the input time-out.
//
// The outside programs are placeholders that fail at once, so a command
// that runs one ends through its failure, and nothing outside the drive is
// ever run.
#include <stdlib.h>

#include <filesystem>

#include "door/main_menu.h"
#include "door/startup.h"
#include "external/exec_swap.h"
#include "fuzz/fuzz_target.h"
#include "platform/dos/dos.h"
#include "session/door_session.h"
#include "terminal/terminal.h"
#include "tools/gthost/sample_install.h"

namespace fs = std::filesystem;

namespace {

// The sample host, made once a run of the fuzzer and copied onto the fresh
// drive before each input.
struct SampleTemplate {
  fs::path Folder;
};
SampleTemplate Sample;

void RemoveSample() {
  std::error_code ignored;
  fs::remove_all(Sample.Folder, ignored);
}

void MakeSampleOnce() {
  if (!Sample.Folder.empty()) return;
  fs::path base = fs::is_directory("/dev/shm") ? fs::path("/dev/shm") : fs::temp_directory_path();
  std::string pattern = (base / "norda-fuzz-sample-XXXXXX").string();
  if (!mkdtemp(pattern.data())) abort();
  Sample.Folder = pattern;
  atexit(RemoveSample);
  gthost::MakeOptions options;
  options.boards.bigBoardMessages = 10;
  options.textMode = gthost::TextMode::Packed;
  options.dosbinDir = (Sample.Folder / "no-programs").string();  // placeholders in C:\BIN
  gthost::MakeSample((Sample.Folder / "host").string(), options);
}

// The fuzzer's own timer signal can cut a copy short; the copy is simply
// made again, since it overwrites what it finds.
void CopySampleOntoDrive() {
  MakeSampleOnce();
  std::string drive = getenv("NORDA_DRIVE_C");
  std::error_code failed;
  do {
    fs::copy(Sample.Folder / "host", drive,
             fs::copy_options::recursive | fs::copy_options::overwrite_existing | fs::copy_options::copy_symlinks,
             failed);
  } while (failed == std::errc::interrupted);
  if (failed) throw fs::filesystem_error("cannot copy the sample host", failed);
  setenv("PATH", (drive + "/BIN").c_str(), 1);
}

}  // namespace

const FuzzTarget Target = {
    .Prepare =
        [] {
          CopySampleOntoDrive();
          DosSetTestClock({.Year = 2026, .Month = 12, .Day = 20, .Hour = 12});
          // No caller waits forever: each idle pass is a minute gone.
          InputHooks.IdlePass = [] { DosAdvanceTestClock(60); };
          CommandLine.Parameters = {"-", "C:", "XXL-JOHN", "DOE", "C:\\OUT"};
          TypeAhead(FuzzInput());
        },
    .Read =
        [] {
          StartDoor();
          StartSwapping();
          MainMenu();
        },
};

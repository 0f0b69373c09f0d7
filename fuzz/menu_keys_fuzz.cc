// The caller's answers at the menus: a local session on a small sample
// host, the input typed at the main menu and at whatever it leads to
// (Select, the settings editor, Reset, the user list, help, a download,
// an upload, Goodbye). Once the keys run out the clock runs on, so every
// session ends: through Goodbye or Quit, a refusal, or the input time-out.
//
// The outside programs are the build's stand-ins, so a download builds,
// packs and copies its packet and an upload copies, unpacks and posts the
// reply packet waiting in the sample's local upload folder. The sysop's
// shell is /bin/true: it ends at once.
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/wait.h>

#include <filesystem>

#include "door/main_menu.h"
#include "door/startup.h"
#include "external/exec_swap.h"
#include "fuzz/fuzz_target.h"
#include "fuzz/sample_host.h"
#include "platform/dos/dos.h"
#include "platform/wait/wait.h"
#include "session/door_session.h"
#include "terminal/terminal.h"

namespace fs = std::filesystem;

namespace {

gthost::MakeOptions SampleOptions() {
  gthost::MakeOptions options;
  options.boards.bigBoardMessages = 10;
  options.textMode = gthost::TextMode::Packed;
  options.dosbinDir = BuiltDosbinFolder();
  return options;
}

// The reply packet a local upload copies: the replies seed of the reply
// packet target, packed by Info-ZIP as an offline reader packs it.
void AddReplyPacket(const std::string& root) {
  std::string message = root + "/NORDATST.MSG";
  fs::copy_file(NORDA_SOURCE_DIR "/fuzz/seeds/reply_packet_fuzz/replies", message);
  std::string packet = root + "/GT/FILES/UPLOADS/NORDATST.REP";
  const char* argv[] = {"zip", "-q", "-X", "-j", packet.c_str(), message.c_str(), nullptr};
  pid_t zip = 0;
  int status = 0;
  if (posix_spawnp(&zip, "zip", nullptr, nullptr, const_cast<char**>(argv), environ) != 0 ||
      waitpid(zip, &status, 0) != zip || status != 0)
    abort();
  fs::remove(message);
}

}  // namespace

const FuzzTarget Target = {
    .Prepare =
        [] {
          UseSampleEnvironment();
          setenv("SHELL", "/bin/true", 1);
          DosSetTestClock({.Year = 2026, .Month = 12, .Day = 20, .Hour = 12});
          // No caller waits forever: each idle pass is a minute gone, and
          // each other wait (the countdowns around a transfer) a second.
          // A descriptor that is always ready makes every wait end at once.
          InputHooks.IdlePass = [] { DosAdvanceTestClock(60); };
          WaitSetAfterPoll([] { DosAdvanceTestClock(1); });
          WaitWatch(open("/dev/zero", O_RDONLY | O_CLOEXEC), POLLIN);
          CommandLine.Parameters = {"-", "C:", "XXL-JOHN", "DOE", "C:\\OUT"};
          TypeAhead(FuzzInput());
        },
    .Read =
        [] {
          StartDoor();
          StartSwapping();
          MainMenu();
        },
    .MakeDrive = [] { RestoreSampleHost(SampleOptions(), AddReplyPacket); },
};

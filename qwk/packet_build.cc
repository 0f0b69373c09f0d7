// The state of one packet build and its two shared checks.
#include "qwk/packet_build.h"

#include "qwk/messages_file.h"
#include "session/door_session.h"
#include "store/user_settings.h"
#include "terminal/terminal.h"

// Holds the limits, counts and open files of one build in a single global, which a record reset
// returns to its defaults.
PacketBuild Build;

namespace {
[[maybe_unused]] const bool BuildReset = AddRecordReset([] { Build = PacketBuild{}; });
}  // namespace

bool PacketFull() {
  // Eight blocks make one KB, rounded down: with a limit of 100, 799 blocks still fit and 800 are
  // full.
  bool full = OpenPacket.MessageBlocks / 8 >= Build.SizeLimitKb ||
              Build.PacketMessageCount >= Settings.MaxPerPacket;
  if (full && !Build.LimitShown) {
    Print(Ansi.Bold + Ansi.Red + "-> Maximum packet size reached" + Ansi.Reset + Ansi.LineEnd);
    Build.LimitShown = true;
  }
  return full;
}

void CloseDownloadFiles() {
  EndTextScan(Build.Text);
  CloseHeaders(Build.Headers);
  ClosePacketFiles();
}

// The net-status blocks after the last message, and NETFLAGS.DAT.
#include "qwk/companion_files.h"

#include "qwk/messages_file.h"
#include "session/door_config.h"
#include "session/fatal.h"
#include "terminal/terminal.h"

// Flags each conference whose two-character network id occurs in the configured ids, one byte per
// conference. Block k covers NetStatusBlockSize conferences from NetStatusBlockSize * k on, and
// bytes past the last conference stay 0. AddNetStatus puts these blocks behind the messages and
// into NETFLAGS.DAT, so it must run after the last message.
NetStatusBlock NetStatusFlags(int k) {
  NetStatusBlock block{};
  for (int i = 0; i < NetStatusBlockSize; ++i) {
    int n = NetStatusBlockSize * k + i;
    if (n >= ConferenceCount) break;
    const std::string& id = Conferences[n].NetworkId;
    // An unset id (two NULs, or none) belongs to no network.
    bool set = id.size() == 2 && id[0] != '\0' && id[1] != '\0';
    block[i] = set && Config.NetStatusIds.find(id) != std::string::npos ? 1 : 0;
  }
  return block;
}

void AddNetStatus() {
  Print(Ansi.LineEnd + Ansi.Yellow + "Adding net status." + Ansi.Reset + Ansi.LineEnd);
  // MESSAGES.DAT takes the blocks last one first, while NETFLAGS.DAT below takes them in ascending
  // order.
  for (int k = NetStatusBlocks - 1; k >= 0; --k) AppendMessagesBlock(NetStatusFlags(k).data());
  CloseMessagesFile();
  DosFile flags;
  NoteFileName(DosFullPath("NETFLAGS.DAT"));
  CheckIo(DosCreateRecords(flags, "NETFLAGS.DAT", NetStatusBlockSize));
  for (int k = 0; k < NetStatusBlocks; ++k) {
    CheckIo(DosWriteRecord(flags, NetStatusFlags(k).data()));
  }
  CheckIo(DosClose(flags));
}

// The packet build of the D)ownload command: the choice after an earlier
// packet, the packet's name, the tagged-file check, the space allowed, the
// scan and the totals, then the companion files.
#include "qwk/download.h"

#include <algorithm>
#include <vector>

#include "common/text.h"
#include "platform/dos/dos.h"
#include "qwk/companion_files.h"
#include "qwk/download_scan.h"
#include "qwk/messages_file.h"
#include "session/close_file.h"
#include "session/door_config.h"
#include "session/door_session.h"
#include "session/fatal.h"
#include "session/log.h"
#include "session/node_status.h"
#include "session/work_folder.h"
#include "store/user_settings.h"
#include "terminal/terminal.h"

// ChoosePacket decides between sending the earlier packet again and building a new one, and sets
// the suffix that PacketFileName turns into a name. BuildPacket then clears the work folder, scans
// the conferences in number order into the message files, closes those and adds the companion
// files. The steps share their counts and limits through Build, and what must last between
// downloads through Downloads and Session.PacketOffered.
DownloadState Downloads;

namespace {

constexpr char SuffixLetters[] = "K0123456789";
constexpr uint8_t SuffixCount = 11;

// Initialising this constant at program start registers the reset, so Downloads goes back to its
// defaults with the other session records.
[[maybe_unused]] const bool DownloadsReset = AddRecordReset([] { Downloads = DownloadState{}; });

std::string Choice(const char* letter, const char* text) {
  return Ansi.Cyan + letter + Ansi.Yellow + text;
}

// Asks until S, N or Q; typed-ahead words answer first.
char AskAboutOfferedPacket() {
  while (true) {
    Print(Ansi.LineEnd + Ansi.Bold + Ansi.Yellow + "You have already downloaded a packet.  Download " +
          Choice("S", ")ame ") + Choice("N", ")ew ") + Choice("Q", ")uit: ") + Ansi.Reset);
    if (!NextWord()) InputLine();
    char answer = AnswerFirst();
    if (answer == 'S' || answer == 'N' || answer == 'Q') return answer;
  }
}

bool BatchProtocol(char protocol) {
  return protocol == 'Z' || protocol == 'B' || protocol == 'G' || protocol == 'H';
}

// In a local run the packet is copied, and a copy carries the packet alone:
// the tagged files stay listed for a call that can send them.
void CheckTaggedFiles() {
  Downloads.TaggedFilesPending = false;
  if (!BatchProtocol(Settings.Protocol) || HasDoorOption('L') || Session.LocalMode) return;
  DosFile tagged;
  std::string name = Host.GtPath + "\\GT_TAG.LST";
  NoteFileName(DosFullPath(name));
  if (DosOpenText(tagged, name) != DosOk) return;
  if (!DosTextEof(tagged)) {
    Print(Ansi.LineEnd + Ansi.Bold + Ansi.Yellow +
          "The files you tagged will be appended to this packet." + Ansi.Reset + Ansi.LineEnd);
    Downloads.TaggedFilesPending = true;
  }
  CloseAfterUse(tagged);
}

void AllocateDiskSpace() {
  // Kept in 64 bits: a disk of many terabytes must not wrap to a small limit.
  int64_t free = DosDiskFree(0);
  // Half of the free space, in K: 10,485,760 bytes free give 5120. A result of zero or less gives
  // 0.
  int64_t allocated = free > 0 ? free / 1024 / 2 : 0;
  Print(Ansi.Bold + Ansi.Yellow + Ansi.LineEnd + "Disk space allocated for messages file: " +
        Ansi.Cyan + IntToText(allocated) + "K" + Ansi.Reset + Ansi.LineEnd);
  // The figure shown above is the disk's share; the limit used may be lower, as the caller's own
  // maximum caps it.
  Build.SizeLimitKb = static_cast<uint32_t>(std::min<int64_t>(allocated, Settings.MaxPacketKb));
}

void PrintTotals() {
  Print(Ansi.LineEnd + Ansi.Bold + Ansi.Yellow + "    Personal: " + Ansi.Cyan +
        PadLeft(IntToText(Build.PersonalTotal), 4) + Ansi.Yellow + " messages" + Ansi.LineEnd +
        "Total bagged: " + Ansi.Cyan + PadLeft(IntToText(Build.PacketMessageCount), 4) +
        Ansi.Yellow + " messages" + Ansi.Reset + Ansi.LineEnd);
}

// False when no packet is to be made of an empty scan.
bool AcceptEmptyPacket() {
  if (Build.PacketMessageCount != 0) return true;
  Print(Ansi.LineEnd + Ansi.Bold + Ansi.Red +
        "No new messages are available for downloading at this time." + Ansi.Reset + Ansi.LineEnd);
  if (!Settings.ZeroMessagePackets) return false;
  Print(Ansi.LineEnd + Ansi.Bold + Ansi.Yellow +
        "However, at your request, we are sending a dummy QWK packet." + Ansi.Reset + Ansi.LineEnd);
  return true;
}

void AddCompanionFiles() {
  // The screen steps set these flags and WriteControlDat reads them, so they are cleared before
  // the first and CONTROL.DAT comes after the last.
  CompanionFlags = CompanionState{};
  WriteDoorId();
  AddWelcome();
  AddNews();
  AddGoodbye();
  Print(Ansi.LineEnd);
  NewFileScan();
  BulletinScan();
  WriteControlDat();
  WritePointerFile();
}

void StartBuild() {
  AddWorkFileCloser(CloseDownloadFiles);
  SetNodeStatus("MAKING QWK");
  Build.LimitShown = false;
  Downloads.PacketOffered = false;
  CleanWorkDirectory();
  // A packet that cannot be deleted is sent again or replaced by the next build.
  DeleteMatching(Config.BbsId + ".QW?");
  CheckTaggedFiles();
  Build.PacketMessageCount = 0;
  Build.PersonalTotal = 0;
  AllocateDiskSpace();
}

}  // namespace

std::string PacketFileName() {
  // A suffix outside 1..11 falls back to 1, the letter K, so the index stays inside the letters.
  uint8_t suffix = Downloads.PacketSuffix >= 1 && Downloads.PacketSuffix <= SuffixCount
                       ? Downloads.PacketSuffix
                       : 1;
  return Config.BbsId + ".QW" + SuffixLetters[suffix - 1];
}

PacketChoice ChoosePacket() {
  LogLine("D)ownload");
  if (!Downloads.PacketOffered) {
    Downloads.PacketSuffix = 1;
    return PacketChoice::BuildNew;
  }
  Downloads.TaggedFilesPending = false;
  if (!Downloads.LastSendSucceeded) {
    Print(Ansi.LineEnd + Ansi.Bold + Ansi.Red +
          "The first download attempt was unsuccessful.  Prepare to receieve packet." + Ansi.Reset +
          Ansi.LineEnd);
    return PacketChoice::ResendThenBuild;
  }
  switch (AskAboutOfferedPacket()) {
    case 'S':
      return PacketChoice::ResendOnly;
    case 'N':
      Downloads.PacketSuffix = Downloads.PacketSuffix % SuffixCount + 1;
      return PacketChoice::BuildNew;
    default:
      return PacketChoice::Nothing;
  }
}

void NoteTransferOutcome(bool succeeded) { Downloads.LastSendSucceeded = succeeded; }

void MarkPacketOffered() { Downloads.PacketOffered = true; }

bool BuildPacket() {
  StartBuild();
  StartMessagesFile();
  StartPersonalIndex();
  // PrintRow adds one before it compares with 24, so the first row printed brings the table head
  // with it.
  Build.TableLine = 24;
  for (int n = 0; n < ConferenceCount; ++n) {
    if (!ScanConference(n)) return false;  // aborted by the caller
  }
  PrintTotals();
  // Either branch closes MESSAGES.DAT; the net-status blocks have to be added while it is still
  // open.
  if (Config.NetStatus) {
    AddNetStatus();
  } else {
    CloseMessagesFile();
  }
  FinishPersonalIndex();
  // Asked only after the message files are closed, so a refusal leaves none of them open.
  if (!AcceptEmptyPacket()) return false;
  AddCompanionFiles();
  return true;
}

// SendPacket and its parts.
#include "external/send_packet.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "common/text.h"
#include "external/protocols.h"
#include "external/run_external.h"
#include "platform/dos/dos.h"
#include "platform/wait/wait.h"
#include "qwk/download.h"
#include "session/close_file.h"
#include "session/door_config.h"
#include "session/door_session.h"
#include "session/fatal.h"
#include "session/log.h"
#include "session/node_status.h"
#include "session/work_folder.h"
#include "store/last_read.h"
#include "store/user_record.h"
#include "store/user_settings.h"
#include "terminal/terminal.h"

// Estimates, transmits and commits one packet together with the caller's tagged files. SendPacket
// clears Send, opens NORDA.LST and has EstimateTime list each file that fits the time left; then
// it prompts, runs the transfer program and judges it by ChildRun. Exit status 0 leads to
// CommitSend; a cancelled or failed send leaves the pointers, settings and user record as they
// were. FinishPacket builds the packet beforehand, and HangupCountdown afterwards reads the
// HangupAfter flag left in Send.
PacketSend Send;

namespace {

[[maybe_unused]] const bool SendReset = AddRecordReset([] { Send = PacketSend{}; });

constexpr uint8_t KeyEnter = 0x0D;
constexpr uint8_t KeyEscape = 0x1B;
constexpr int TagPrefixLength = 9;  // eight digits and a blank before the path
constexpr double SecondsPerDay = 86400.0;

// Shared at file level because SendPacket opens and closes it while EstimateTime appends to it;
// EstimateTime must therefore run only between the two.
DosFile SendList;  // NORDA.LST while the estimates are made

std::string TagListName() { return Host.GtPath + "\\GT_TAG.LST"; }

std::string AfterLastBackslash(const std::string& path) {
  size_t slash = path.rfind('\\');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// "12.3" from 123 tenths, "0.5" from 5.
std::string TenthsText(long tenths) {
  std::string digits = IntToText(tenths);
  std::string text = digits.substr(0, digits.size() - 1) + "." + digits.substr(digits.size() - 1);
  return text[0] == '.' ? "0" + text : text;
}

// Minutes in tenths, rounded. At ConnectSpeed 14400 the rate is 1296 bytes a second, so 129600
// bytes take 100 seconds; 100 / 6 is 16.67, which rounds to 17 and shows as 1.7 minutes.
long EstimateTenths(uint32_t size) {
  double rate = Session.ConnectSpeed * 0.9 / 10;
  if (rate <= 0) return 0;  // no connect speed: nothing to estimate
  return std::lround(size / rate / 6.0);
}

// Outside the range of a key byte, so an extended key's leading 0 is not mistaken for a timeout.
constexpr int TimeRanOut = -1;

// A count from TimeoutSeconds down to 0, shown after the prompt. Returns
// the key that ended it early (upper case; an extended key's leading 0
// counts as a key), or TimeRanOut; endsOnKey decides which keys end it.
int CountDown(bool (*endsOnKey)(uint8_t key)) {
  // One more than the setting, because lastSecond starts at -1 and the first pass counts down at
  // once. With 30 seconds set, count starts at 31 and the first number printed is 30.
  int count = Settings.TimeoutSeconds + 1;
  long lastSecond = -1;
  int ended = TimeRanOut;
  while (true) {
    long second = static_cast<long>(SecondsOfDay());
    if (second != lastSecond) {
      --count;
      // Overwrites the two columns before the cursor, so the prompt must end with the number. A
      // one-digit number gives up the blank before it and is printed again padded to two columns.
      Print("\b\b" + PadLeft(IntToText(count), 2));
      lastSecond = static_cast<long>(SecondsOfDay());
    }
    if (PollKey()) {
      uint8_t key = static_cast<uint8_t>(UpperCase(std::string(1, Input.LastPolledKey))[0]);
      if (endsOnKey(key)) {
        ended = key;
        count = 0;
      }
    }
    if (count <= 0) return ended;
    WaitIdle(20);
  }
}

bool StartKey(uint8_t key) { return key == KeyEnter || key == KeyEscape || key == 'H'; }
bool AnyKey(uint8_t) { return true; }

std::string CountPrompt(const std::string& head) {
  return Ansi.Bold + Ansi.Yellow + head + "  Seconds Left: " + Ansi.Cyan +
         IntToText(Settings.TimeoutSeconds);
}

// Asks before the transfer; false when the caller cancelled with ESC.
bool StartPrompt() {
  bool prompt = !(Settings.Unattended || NextWord() || Session.PrepackMode);
  if (!prompt) return true;
  Print(CountPrompt("Press [" + Ansi.Cyan + "ENTER" + Ansi.Yellow + "] to begin [" + Ansi.Cyan + "H" +
                    Ansi.Yellow + "]angup after or [" + Ansi.Cyan + "ESC" + Ansi.Yellow +
                    "] to Cancel."));
  int key = CountDown(StartKey);
  Print(Ansi.LineEnd);
  // ESC is the one answer that stops the send. ENTER, H and a countdown that runs out all go on,
  // so a caller who does not answer still gets the packet.
  if (key == KeyEscape) return false;
  Print(Ansi.LineEnd);
  if (key == 'H') Send.HangupAfter = true;
  return true;
}

// The tagged files that fit go into NORDA.LST; every line is kept for the
// host log.
std::vector<std::string> EstimateTaggedFiles() {
  std::vector<std::string> lines;
  DosFile tags;
  NoteFileName(TagListName());
  CheckIo(DosOpenText(tags, TagListName()));
  std::string line;
  while (!DosTextEof(tags)) {
    CheckIo(DosReadLine(tags, line));
    lines.push_back(line);
    std::string path = line.size() > TagPrefixLength ? line.substr(TagPrefixLength) : "";
    if (path.empty()) continue;
    DosSearch search;
    bool found = DosFindFirst(path, DosAttrArchive, search) == DosOk;
    if (found && EstimateTime(path)) {
      ++Send.TaggedCount;
      Send.TaggedKb += search.Size / 1024;
    }
  }
  CloseAfterUse(tags);
  return lines;
}

ChildRunRecord RunTransfer(const std::string& packetName) {
  Print(Ansi.Bold + Ansi.Cyan + "TRANSMIT" + SharedPrompts.ReadyNotice);
  if (Session.LocalMode) {
    Print(Ansi.Reset + Ansi.LineEnd);
    ExternalCommand copy = LocalSendCommand(packetName);
    return RunExternal(copy.Program, copy.Tail);
  }
  Print(Ansi.LineEnd);
  ExternalCommand command;
  if (Settings.Protocol == 'H') {
    (void)DosDeleteFile(Config.BbsId + ".REP");  // usually not there; the receive overwrites it
    command = HsLinkSendCommand();
  } else {
    command = DriverSendCommand(Settings.Protocol, packetName);
  }
  ChildRunRecord run = RunExternal(command.Program, command.Tail);
  SettleAfterTransfer();
  return run;
}

// Bytes per second; a run time of 0 or below (a quick local copy, or a
// transfer across midnight) must not divide by zero.
uint32_t TransferSpeed(double seconds) {
  if (seconds < 0) seconds += SecondsPerDay;
  if (seconds <= 0) return Send.PacketSize;
  return static_cast<uint32_t>(Send.PacketSize / seconds);
}

void WriteHostLog(const std::vector<std::string>& tagLines) {
  DosFile log;
  std::string name = Host.LogDir + "\\GT.LOG";
  NoteFileName(name);
  if (DosAppendText(log, name) != DosOk) return;  // no GT.LOG: no lines
  // The lines are the BBS's record, not the door's: one that cannot be
  // written is left out, as all of them are without GT.LOG.
  std::string stamp = HostLogStamp();
  (void)DosWriteLine(log, stamp + "   ZMODEM TX: " + IntToText(Send.TaggedCount) + " FILES  " +
                              IntToText(static_cast<int64_t>(Send.TaggedKb) * 1024) + " BYTES  " +
                              "0:00.00 TIME  " + "0" + " CPS");
  for (const std::string& line : tagLines)
    (void)DosWriteLine(log, stamp + "     " + PadRight(AfterLastBackslash(line), 12) +
                                PadLeft(line.substr(0, 8), 9));
  CloseAfterUse(log);
}

// The host log lines and the end of the tag list; the activity log is
// closed around them, since with option P it is the same GT.LOG. It opens
// again with its next line.
void FinishTaggedFiles(const std::vector<std::string>& tagLines) {
  CloseActivityLog();
  WriteHostLog(tagLines);
  // The list belongs to the BBS too, which may hold it: then the files stay
  // tagged for the caller's next call.
  (void)DosDeleteFile(TagListName());
}

// Charges the tagged files only, not the packet, and lowers the charge to what the ceiling and
// then the balance allow. At 5 credits per 100 KB and 2 per file, 250 KB in 3 files cost 13 + 6 =
// 19; with a ceiling of 30, 20 already deducted and a balance of 8, the 19 drops to 10 and then to
// 8.
void DeductTimeBank() {
  int allowance = static_cast<int>(Session.Bank.DeductionCeiling) - User.TimeBankDeducted;
  long charge = std::lround(Session.Bank.RatePer100Kb * (Send.TaggedKb / 100.0)) +
                static_cast<long>(Send.TaggedCount) * Session.Bank.RatePerFile;
  charge = std::min<long>(charge, std::max(allowance, 0));
  charge = std::min<long>(charge, User.TimeBankBalance);
  if (charge <= 0) return;
  User.TimeBankBalance = static_cast<uint16_t>(User.TimeBankBalance - charge);
  User.TimeBankDeducted = static_cast<uint16_t>(User.TimeBankDeducted + charge);
  Print(Ansi.LineEnd + Ansi.LineEnd + Ansi.Bold + Ansi.Yellow + "Deducting " + Ansi.Cyan +
        IntToText(charge) + Ansi.Yellow + " credits from time bank account.");
}

// Everything a good send commits. The caller's totals are written before
// the pointers, which take one write a board: a door that dies on the way
// has then counted the packet it delivered whatever pointers it moved, and
// never leaves a caller who received one looking as if none ever came.
void CommitSend(const std::string& packetName, const std::vector<std::string>& tagLines,
                const ChildRunRecord& transfer) {
  uint32_t speed = TransferSpeed(transfer.LastRunSeconds);
  LogLine("transmit " + IntToText(Send.PacketSize) + " bytes of [" + packetName + "] at " +
          IntToText(speed) + " cps");
  Print(Ansi.Bold + Ansi.Yellow + "Average transfer speed: " + Ansi.Cyan + IntToText(speed) +
        Ansi.Yellow + " bytes/second" + Ansi.LineEnd + Ansi.LineEnd + Ansi.Reset +
        "Saving last read pointers ...");
  if (Downloads.TaggedFilesPending) FinishTaggedFiles(tagLines);
  if (Settings.ScanUploads || Settings.ScanBulletins) Settings.LastScanTime = DosPackTime(DosNow());
  Settings.KbDownloaded = static_cast<uint16_t>(Settings.KbDownloaded + Send.PacketSize / 1024);
  SaveSettings();
  if (Session.Bank.Active) DeductTimeBank();
  User.DownloadKb = static_cast<uint16_t>(User.DownloadKb + Send.TaggedKb);
  User.DownloadKb2 = static_cast<uint16_t>(User.DownloadKb2 + Send.TaggedKb);
  User.DownloadFiles = static_cast<uint16_t>(User.DownloadFiles + Send.TaggedCount);
  SaveUserRecord();
  SaveLastRead();
  Print(Ansi.LineEnd);
}

}  // namespace

bool EstimateTime(const std::string& fileName) {
  DosSearch search;
  uint32_t size = DosFindFirst(fileName, DosAttrArchive, search) == DosOk ? search.Size : 0;
  long tenths = EstimateTenths(size);
  long minutes = std::lround(tenths / 10.0);
  Print(Ansi.Bold + Ansi.Yellow + "Download time: " + Ansi.Cyan + TenthsText(tenths) + " minutes" +
        Ansi.LineEnd);
  Print(Ansi.Yellow + "    File size: " + Ansi.Cyan + IntToText(size) + " bytes (" +
        IntToText(std::lround(size / 128.0)) + " blocks)" + Ansi.LineEnd);
  Print(Ansi.Yellow + "     Protocol: " + Ansi.Cyan);
  ShowProtocol(Settings.Protocol);
  Print(Ansi.LineEnd + Ansi.Yellow + "File selected: " + Ansi.Cyan + AfterLastBackslash(fileName));
  Send.EstimatedMinutes = static_cast<uint16_t>(Send.EstimatedMinutes + minutes);
  bool fits = Send.EstimatedMinutes <= Session.TimeLeft && Session.TimeLeft >= 0;
  if (!fits) {
    // On a line of its own, not after the file name.
    Print(Ansi.LineEnd + Ansi.Red + "Sufficient time not allocated for download." + Ansi.Reset +
          Ansi.LineEnd);
    Send.EstimatedMinutes = static_cast<uint16_t>(Send.EstimatedMinutes - minutes);
  } else {
    CheckIo(DosWriteLine(SendList, fileName));
  }
  Print(Ansi.LineEnd);
  return fits;
}

SendOutcome SendPacket() {
  std::string packetName = PacketFileName();
  SetNodeStatus("DOWNLOAD QWK");
  Print(Ansi.LineEnd);
  Send = PacketSend{};
  NoteFileName(DosFullPath("NORDA.LST"));
  CheckIo(DosCreateText(SendList, "NORDA.LST"));
  if (!EstimateTime(packetName)) {
    CloseAfterUse(SendList);
    return {SendEnd::TooLittleTime};
  }
  DosSearch packet;
  if (DosFindFirst(packetName, DosAttrArchive, packet) == DosOk) Send.PacketSize = packet.Size;
  std::vector<std::string> tagLines;
  if (Downloads.TaggedFilesPending) tagLines = EstimateTaggedFiles();
  CloseAfterUse(SendList);
  Send.HangupAfter = false;

  if (!StartPrompt()) return {SendEnd::Cancelled};
  if (Settings.Unattended) Send.HangupAfter = true;
  if (Settings.Protocol == 'H')
    Print(Ansi.Bold + Ansi.Yellow + "Permission granted to receieve simultaneously: " + Ansi.Cyan +
          Config.BbsId + ".REP" + Ansi.LineEnd + Ansi.LineEnd);
  ChildRunRecord transfer = RunTransfer(packetName);

  if (transfer.LastExitStatus != 0) {
    // Logged as well: a prepack run's failed copy has no one watching the screen.
    std::string failure = "Child Process Exits with Errorlevel " + IntToText(transfer.LastExitStatus);
    Print(Ansi.Bold + Ansi.Red + failure + Ansi.Reset + Ansi.LineEnd);
    LogLine(failure);
    return {SendEnd::Failed, transfer};
  }
  CommitSend(packetName, tagLines, transfer);
  return {Settings.Protocol == 'H' ? SendEnd::SentWithReply : SendEnd::Sent, transfer};
}

bool HangupCountdown() {
  if (!Send.HangupAfter || Session.PrepackMode) return false;
  Print(Ansi.LineEnd + CountPrompt("Please [" + Ansi.Cyan + "H" + Ansi.Yellow + "]angup now or [" +
                                   Ansi.Cyan + "ESC" + Ansi.Yellow + "] to Cancel."));
  int key = CountDown(AnyKey);
  Print(Ansi.LineEnd);
  // Unlike at the start prompt, any key ends this countdown, and each one except H keeps the
  // caller on the line.
  return key == TimeRanOut || key == 'H';
}

void FinishPacket() {
  SetNodeStatus("COMPRESS QWK");
  Print(Ansi.LineEnd + Ansi.Bold + Ansi.Yellow + "Compressing ..." + Ansi.Reset + Ansi.LineEnd);
  Print(Ansi.LineEnd + "This may take several minutes, please remain online." + Ansi.LineEnd);
  uint16_t status = CompressPacket(PacketFileName()).LastExitStatus;
  if (status != 0) FatalError("compression program exits with errorlevel [" + IntToText(status) + "]");
  CleanWorkDirectory();
}

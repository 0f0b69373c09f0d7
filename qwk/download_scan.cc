// Scanning a conference's board into the packet.
#include "qwk/download_scan.h"

#include <unordered_map>

#include "common/text.h"
#include "msgbase/board_state.h"
#include "msgbase/header_file.h"
#include "msgbase/message_text.h"
#include "qwk/messages_file.h"
#include "qwk/packet_build.h"
#include "qwk/want_message.h"
#include "session/door_config.h"
#include "session/door_session.h"
#include "session/log.h"
#include "session/work_folder.h"
#include "store/user_settings.h"
#include "terminal/terminal.h"

namespace {

// ScanConference takes one conference from its first unread message to the end of its board, to a
// limit or to an abort. It opens the headers, text and index, lets ScanMessages pick and write the
// messages, then closes them and prints a table row. Counts for the whole packet are kept in
// Build, those of the one conference in ConferenceScan. The number reached goes to
// PendingLastRead, not to LastRead.
constexpr uint16_t TableBottom = 24;
constexpr uint16_t TableTop = 4;  // rows counted for the head: repeated every 21 rows
constexpr int RuleWidth = 47;

// What one conference gave.
struct ConferenceScan {
  uint16_t Taken = 0;
  uint16_t Personal = 0;
  bool AnyRead = false;
  uint16_t LastNumber = 0;  // number of the last header read
  // Reply -> the message whose reply links name it, for the headers read.
  std::unordered_map<uint16_t, uint16_t> AnsweredBy;
};

// Notes the replies that header's links name. In a netmail conference the
// third link may hold a net-status poster's name hash instead; a reply
// always comes after the message it answers.
void NoteReplies(const MessageHeader& header, bool thirdIsLink, ConferenceScan& scan) {
  uint16_t links[] = {header.ReplyLink1, header.ReplyLink2, thirdIsLink ? header.ReplyLink3 : uint16_t{0}};
  for (uint16_t link : links) {
    if (link > header.Number) scan.AnsweredBy.emplace(link, header.Number);
  }
}

// The message this one answers: as posting stored it, else as the links of
// a header read before name it; 0 when neither knows.
uint16_t AnsweredMessage(const MessageHeader& header, const ConferenceScan& scan) {
  if (header.ReplyTo != 0) return header.ReplyTo;
  auto found = scan.AnsweredBy.find(header.Number);
  return found == scan.AnsweredBy.end() ? 0 : found->second;
}

bool IsAbortKey(uint8_t key) {
  return key == 0x03 || key == 0x0B || key == 0x18 || key == 0x1B || key == ' ';
}

std::string ConferenceLabel(int n) {
  const ConferenceEntry& entry = Conferences[n];
  return Ansi.Reset + Ansi.Bold + PadLeft(IntToText(n), 3) + "  " + entry.NetworkId + "/" +
         entry.ConferenceName;
}

void AbortBuild() {
  // The files are closed before the folder they lie in is cleaned.
  CloseDownloadFiles();
  CleanWorkDirectory();
  Print(Ansi.Bold + Ansi.Red + "Download procedure aborted by user." + Ansi.Reset + Ansi.LineEnd);
}

// False when the caller asked to abort.
bool ScanMessages(int n, ConferenceScan& scan) {
  WantRules rules = CurrentWantRules(n);
  bool thirdIsLink = !ConferenceHere.Netmail;
  MessageHeader header;
  while (ReadHeader(Build.Headers, header)) {
    scan.AnyRead = true;
    scan.LastNumber = RecordMessageNumber(Build.Headers);
    if (PollKey() && IsAbortKey(Input.LastPolledKey)) return false;
    NoteReplies(header, thirdIsLink, scan);
    if (WantMessageBy(header, rules)) {
      ++scan.Taken;
      ++Build.PacketMessageCount;
      bool toCaller = AddressedToCaller(header, rules.UserName);
      if (toCaller) {
        ++scan.Personal;
        MarkReceived(Build.Headers, header);
      }
      WriteMessage(n, header, toCaller || AddressedToEveryReader(header), Build.PacketMessageCount,
                   AnsweredMessage(header, scan), Build.Text);
    }
    // The board's end is looked at first: a limit reached on its last record
    // is noticed by the next conference, after this one's row.
    bool boardEnd = Build.Headers.Position >= Build.Headers.RecordCount;
    if (boardEnd || scan.Taken == Settings.MaxPerConference || PacketFull()) break;
  }
  return true;
}

void PrintTableHead() {
  Print(std::string(" \b") + Ansi.Bold + Ansi.Yellow + Ansi.LineEnd +
        "Num Net/Conference Flags Remain Personal Bagged" + Ansi.LineEnd + Ansi.Red +
        RepeatChar(RuleWidth, static_cast<char>(0xC4)) + Ansi.Reset + Ansi.LineEnd);
}

void PrintRow(int n, ScanFlag flag, const ConferenceScan& scan) {
  const ConferenceEntry& entry = Conferences[n];
  if (++Build.TableLine > TableBottom) {
    PrintTableHead();
    Build.TableLine = TableTop;
  }
  // Rows are printed only for conferences that gave messages, and a personal message is also a
  // taken one, so the total misses none.
  Build.PersonalTotal = static_cast<uint16_t>(Build.PersonalTotal + scan.Personal);
  LogLine("conf [" + entry.NetworkId + "/" + entry.ConferenceName + "] " + IntToText(scan.Taken) +
          " messages");
  // Counted from the last header read, not the last message taken: with 500 as the highest and 480
  // read, 20 remain.
  int remain = static_cast<int>(entry.HighMessage) - static_cast<int>(scan.LastNumber);
  Print(ConferenceLabel(n) + "  " + ScanFlagText(flag) + PadLeft(IntToText(remain), 8) +
        PadLeft(IntToText(scan.Personal), 9) + PadLeft(IntToText(scan.Taken), 7) + Ansi.LineEnd);
}

}  // namespace

bool ScanConference(int n) {
  NeedBoardState(n);
  ConferenceEntry& entry = Conferences[n];
  entry.PendingLastRead = entry.LastRead;
  if (PacketFull() || entry.LastRead >= entry.HighMessage || entry.JoinState != Joined) return true;
  LoadConferenceFlags(n);
  ScanFlag flag = GetScanFlag(Settings, n);
  if (flag == ScanFlag::Not) {
    Print(ConferenceLabel(n) + "  NOT SCANNED" + Ansi.LineEnd);
    return true;
  }
  if (entry.LastRead < entry.BaseNumber) entry.LastRead = entry.BaseNumber;
  OpenHeaders(Build.Headers, n);
  SeekMessage(Build.Headers, static_cast<uint16_t>(entry.LastRead + 1));
  StartTextScan(Build.Text, entry.BoardFolder, CurrentTextMode());
  StartIndex(n);
  ConferenceScan scan;
  if (!ScanMessages(n, scan)) {
    AbortBuild();
    return false;
  }
  CloseHeaders(Build.Headers);
  EndTextScan(Build.Text);
  FinishIndex();
  if (scan.AnyRead) entry.PendingLastRead = scan.LastNumber;
  if (scan.Taken > 0) PrintRow(n, flag, scan);
  return true;
}

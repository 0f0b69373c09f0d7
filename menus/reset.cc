// The R)eset command.
//
// The pointer file BBS ID + ".PTR" is the one the packet carries:
//   offset     size meaning
//   4 * n      4    conference n (0..509): unsigned 32-bit little-endian,
//                   the low 16 bits its last-read message number
#include "menus/reset.h"

#include <array>
#include <cstdint>

#include "common/le_fields.h"
#include "common/text.h"
#include "external/protocols.h"
#include "external/run_external.h"
#include "msgbase/board_state.h"
#include "platform/dos/dos.h"
#include "session/close_file.h"
#include "session/door_config.h"
#include "session/fatal.h"
#include "session/log.h"
#include "session/node_status.h"
#include "store/last_read.h"
#include "terminal/terminal.h"

namespace {

// Sets new last-read pointers in two stages: ResetPointers works out a PendingLastRead for each
// conference and prints the table, then SaveLastRead commits the values. The upload choice first
// needs PointersUploaded to succeed, because ReadPointerFile treats a bad file as fatal. Quitting
// or a failed upload returns before a conference entry is touched, so pointers left pending by a
// download survive.
constexpr uint32_t PointerRecordSize = 4;
constexpr char Rule = static_cast<char>(0xC4);

void ShowIntroduction() {
  Print(Ansi.LineEnd + Ansi.Bold + Ansi.Yellow + "Reset pointers" + Ansi.LineEnd + Ansi.Red +
        RepeatChar(14, Rule) + Ansi.LineEnd + Ansi.Reset);
  Print("This function allows you to reset your last read pointers in all joined" + Ansi.LineEnd);
  Print("conferences.  You may  restore the pointers  from your last session  by" + Ansi.LineEnd);
  Print("uploading the " + Config.BbsId + ".PTR file." + Ansi.LineEnd);
}

// The choice: 'U', 'L', 'H', 'Q', or 'N' for a number (left in Answer).
char AskChoice() {
  // A typed-ahead word is tried before the prompt is shown. An empty or unknown answer goes round
  // again, and since each pass takes a new word, a bad one cannot repeat itself.
  for (;;) {
    if (!NextWord()) {
      Print(Ansi.LineEnd + Ansi.Bold + Ansi.Cyan + "U" + Ansi.Yellow + ")pload " + Ansi.Cyan + "L" +
            Ansi.Yellow + ")ow " + Ansi.Cyan + "H" + Ansi.Yellow + ")igh " + Ansi.Cyan + "Q" +
            Ansi.Yellow + ")uit or number of messages to displace: " + Ansi.Reset);
      InputLine();
    }
    if (Input.Answer.empty()) continue;
    if (IsNumber(Input.Answer)) return 'N';
    if (InKeySet("ULHQ")) return AnswerFirst();
  }
}

// Receives the pointer file; false (with the caller told) when it did not
// arrive whole.
bool PointersUploaded() {
  std::string name = Config.BbsId + ".PTR";
  ReceivedFile received = ReceiveFile(".PTR");
  // A short file would restore some conferences and not others, so it
  // counts as not uploaded.
  bool whole = received.Arrived && received.Run.LastExitStatus == 0 &&
               received.Size >= ConferenceCount * PointerRecordSize;
  if (!whole) {
    Print(Ansi.Bold + Ansi.Red + name + " file not uploaded successfully." + Ansi.LineEnd);
    return false;
  }
  return true;
}

// Moves back by k but not below the base. With LastRead 250 and base 200, k = 30 gives 220 and k =
// 80 gives 200. The difference is taken as int so that a pointer below the base turns negative
// instead of wrapping; it then yields the base.
uint16_t DisplacedPointer(const ConferenceEntry& entry, uint16_t k) {
  int unread = static_cast<int>(entry.LastRead) - static_cast<int>(entry.BaseNumber);
  if (unread >= k) return static_cast<uint16_t>(entry.LastRead - k);
  return entry.BaseNumber;
}

// BaseNumber is the number before the first message, hence the + 1. The last column shows the
// pending value because LastRead still holds the old one until SaveLastRead runs.
std::string ConferenceRow(int n, const ConferenceEntry& entry) {
  return PadLeft(IntToText(n), 3) + "  " + entry.NetworkId + "/" +
         PadRight(entry.ConferenceName, 10) + PadLeft(IntToText(entry.BaseNumber + 1), 7) +
         PadLeft(IntToText(entry.HighMessage), 7) + PadLeft(IntToText(entry.PendingLastRead), 7) +
         Ansi.LineEnd;
}

}  // namespace

void ReadPointerFile(std::array<uint16_t, ConferenceCount>& numbers) {
  std::string name = Config.BbsId + ".PTR";
  DosFile pointers;
  NoteFileName(DosFullPath(name));
  CheckIo(DosOpenRecords(pointers, name, PointerRecordSize));
  for (uint16_t& number : numbers) {
    uint8_t record[PointerRecordSize] = {};
    CheckIo(DosReadRecord(pointers, record));
    number = static_cast<uint16_t>(GetU32(record, 0));
  }
  CloseAfterUse(pointers);
}

void ResetPointers() {
  LogLine("R)eset");
  SetNodeStatus("RESET MENU");
  ShowIntroduction();
  char choice = AskChoice();
  if (choice == 'Q') return;
  uint16_t displace = choice == 'N' ? static_cast<uint16_t>(TextToInt(Input.Answer)) : 0;

  std::array<uint16_t, ConferenceCount> uploaded{};
  if (choice == 'U') {
    if (!PointersUploaded()) return;
    ReadPointerFile(uploaded);
  } else {
    Print(Ansi.LineEnd);
  }
  Print(Ansi.Bold + Ansi.Yellow + "Num Net/Conference  First   High  LstRd" + Ansi.LineEnd +
        Ansi.Bold + Ansi.Red + RepeatChar(39, Rule) + Ansi.LineEnd + Ansi.Reset + Ansi.Bold);

  NeedEveryBoardState();
  for (int n = 0; n < ConferenceCount; ++n) {
    ConferenceEntry& entry = Conferences[n];
    entry.PendingLastRead = entry.LastRead;
    if (entry.JoinState == NotJoined) continue;
    switch (choice) {
      case 'U': entry.PendingLastRead = uploaded[n]; break;
      case 'L': entry.PendingLastRead = entry.BaseNumber; break;
      case 'H': entry.PendingLastRead = entry.HighMessage; break;
      default: entry.PendingLastRead = DisplacedPointer(entry, displace); break;
    }
    Print(ConferenceRow(n, entry));
  }

  Print(Ansi.LineEnd + Ansi.Reset + "Saving last read pointers ...");
  SaveLastRead();
  Print(Ansi.LineEnd);
}

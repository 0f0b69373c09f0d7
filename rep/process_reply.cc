// Walking a reply packet's message file.
#include "rep/process_reply.h"

#include <algorithm>

#include "common/text.h"
#include "msgbase/board_state.h"
#include "rep/duplicate_scan.h"
#include "rep/file_request.h"
#include "rep/netmail_check.h"
#include "rep/post_reply.h"
#include "rep/reply_file.h"
#include "rep/reply_state.h"
#include "session/door_config.h"
#include "session/door_session.h"
#include "session/fatal.h"
#include "session/log.h"
#include "session/node_status.h"
#include "store/membership.h"
#include "store/user_record.h"
#include "store/user_settings.h"
#include "terminal/terminal.h"

namespace {

// Walks a received reply packet from its ID block to its last message and turns it into posts,
// conference changes and file requests. ProcessReply checks the ID block and the whole chain of
// block counts first, and only then raises BookingDue. From there each header is decoded into the
// shared Reading, and either the control branch or the posting branch works from it and moves past
// the text blocks, so the next header follows. BookPacket settles the counters, either after the
// walk or through BookInterruptedReading when a fatal error cut the walk short.
constexpr uint16_t CounterTop = 0xFFFF;

void PrintSeparator() { Print(Ansi.Bold + Ansi.Red + RepeatChar(57, '\xC4') + Ansi.LineEnd); }

void PrintRefusal(const std::string& text) { Print(Ansi.Bold + Ansi.Red + text + Ansi.LineEnd); }

// The sum is formed in 32 bits and held at the top, so 65530 plus 10 gives 65535 instead of
// wrapping to 4.
uint16_t AddCapped(uint16_t counter, uint32_t amount) {
  return static_cast<uint16_t>(std::min<uint32_t>(counter + amount, CounterTop));
}

// Reads the header block of the next message and sets the reply's
// conference from QwkNumber.
uint32_t ReadMessageHeader() {
  StartReply();
  uint8_t block[QwkBlockSize];
  ReadReplyBlock(Reading.Packet, block);
  DecodeQwkHeader(block, Reading.Qwk);
  uint32_t number = 0;
  bool valid = ReadFieldNumber(Reading.Qwk.QwkNumber, number);
  // ReadFieldNumber takes nine digits at most, so the cast to int keeps the value and -1 is free
  // to mean a field that is no number.
  Reading.Conference = valid ? static_cast<int>(number) : -1;
  Reading.ConferenceText = valid ? IntToText(number) : TrimLeft(TrimRight(Reading.Qwk.QwkNumber));
  return MessageBlocks(block);
}

// The subject carries the command, and the header's conference number is the one DROP and ADD act
// on.
void ProcessControlMessage(uint32_t blocks) {
  PrintSeparator();
  std::string command = UpperCase(TrimRight(Reading.Qwk.QwkSubject));
  if (command == "DROP") {
    NeedBoardState(Reading.Conference);
    Unjoin(Reading.Conference);
  } else if (command == "ADD") {
    NeedBoardState(Reading.Conference);
    Join(Reading.Conference);
  } else if (command.compare(0, 3, "DL:") == 0) {
    FileRequest(command);
  } else {
    Print(Ansi.Bold + Ansi.Yellow + "CONTROLTYPE [" + Ansi.Cyan + command + Ansi.Yellow + "] IGNORED" +
          Ansi.LineEnd);
  }
  // The header block is already read, so a count of 3 skips 2 blocks. The chain check has ruled
  // out a count of 0, which would wrap here.
  SkipReplyBlocks(Reading.Packet, blocks - 1);
}

void ProcessReplyMessage(uint32_t blocks) {
  // Must come before the separator test, which reads ConferenceHere. A conference of -1 clears all
  // flags, so the separator is printed.
  LoadConferenceFlags(Reading.Conference);
  if (!ConferenceHere.NetStatusHere) PrintSeparator();
  ReadReplyBlocks(Reading.Packet, blocks - 1, Reading.Text);
  NetmailCheck();
  PostReply();
}

void DepositTimeBank() {
  if (!Session.Bank.Active) return;
  // With 90 deposited under a ceiling of 100 the allowance is 10, so 5 replies at 3 credits each
  // deposit 10, not 15.
  uint32_t allowance =
      User.TimeBankDeposited < Session.Bank.DepositCeiling ? Session.Bank.DepositCeiling - User.TimeBankDeposited : 0;
  uint32_t deposit = std::min<uint32_t>(static_cast<uint32_t>(Reading.PostedCount) * Session.Bank.DepositPerReply,
                                        allowance);
  User.TimeBankBalance = AddCapped(User.TimeBankBalance, deposit);
  User.TimeBankDeposited = AddCapped(User.TimeBankDeposited, deposit);
  if (deposit > 0) {
    Print(Ansi.LineEnd + Ansi.Bold + Ansi.Yellow + "Depositing " + Ansi.Cyan + IntToText(deposit) + Ansi.Yellow +
          " credits into time bank account." + Ansi.LineEnd);
  }
  // BookPacket adds this count to MessagesUploaded before calling here; in the other order the
  // replies would go uncounted.
  Reading.PostedCount = 0;
}

void WithdrawNetmailCredits() {
  uint16_t used = Reading.NetmailCreditsUsed;
  if (used == 0) return;
  // The balance stops at 0 while the spent total takes the full charge: 3 credits left and 5 used
  // leave 0 and add 5.
  User.NetmailCredits = User.NetmailCredits > used ? User.NetmailCredits - used : 0;
  User.NetmailCreditsSpent = AddCapped(User.NetmailCreditsSpent, used);
  Print(Ansi.LineEnd + Ansi.Bold + Ansi.Yellow + "Withdrawing " + Ansi.Cyan + IntToText(used) + Ansi.Yellow +
        " netmail credits from main account." + Ansi.LineEnd);
}

void BookPacket() {
  Reading.BookingDue = false;  // a failure while booking must not book twice
  Settings.MessagesUploaded = AddCapped(Settings.MessagesUploaded, Reading.PostedCount);
  SaveSettings();
  DepositTimeBank();
  WithdrawNetmailCredits();
  SaveUserRecord();
}

// Nothing of a damaged packet is posted: the caller and the log hear where
// it broke before the door ends.
[[noreturn]] void FailDamagedPacket(uint32_t message) {
  std::string text = "Reply packet damaged at reply " + IntToText(message) + ": none of its replies was posted.";
  PrintRefusal(text);
  LogLine(text);
  FailReplyRead(Reading.Packet);
}

}  // namespace

bool IsControlAddressee(const std::string& to) { return to == "QMAIL" || to == "NORDA" || to == "VELKO"; }

void ProcessReply() {
  SetNodeStatus("PROCESS REP");
  Print(Ansi.LineEnd);
  Reading.FirstScanPending = true;
  Reading.PostedCount = 0;
  Reading.NetmailCreditsUsed = 0;
  ForgetScannedBoards();
  std::string name = Config.BbsId + ".MSG";
  ReplyFile& packet = Reading.Packet;
  OpenReplyFile(packet, name);
  // A file without one whole block is reported as damaged here, before the read of the ID block
  // would end the door without that message.
  if (packet.BlockCount == 0) FailDamagedPacket(1);
  uint8_t block[QwkBlockSize];
  ReadReplyBlock(packet, block);
  std::string id(reinterpret_cast<const char*>(block), QwkBlockSize);
  if (UpperCase(TrimRight(id)) != Config.BbsId) {
    PrintRefusal("Incorrect header for [" + Config.BbsId + "].");
    CloseReplyFile(packet);
    return;
  }
  if (packet.BlockCount == 1) {
    PrintRefusal("Received a dummy packet with no messages.");
    CloseReplyFile(packet);
    return;
  }
  // Nothing is posted from a packet whose counts do not hold together.
  if (uint32_t damaged = DamagedMessage(packet); damaged != 0) FailDamagedPacket(damaged);
  // From here on a fatal error leaves posted replies to be booked; the refusals above return with
  // nothing due.
  Reading.BookingDue = true;
  while (packet.Next < packet.BlockCount) {
    uint32_t blocks = ReadMessageHeader();
    if (IsControlAddressee(TrimRight(Reading.Qwk.QwkTo))) ProcessControlMessage(blocks);
    else ProcessReplyMessage(blocks);
  }
  CloseReplyFile(packet);
  NoteFileName(DosFullPath(name));
  // A failed delete is fatal while BookingDue is still set, so the posted replies can still be
  // booked on leaving.
  CheckIo(DosDeleteFile(name));
  PrintSeparator();
  BookPacket();
}

void BookInterruptedReading() {
  if (!Reading.BookingDue) return;
  CloseReplyFile(Reading.Packet);
  // With nothing posted and nothing charged there is no total to change, so both saves are spared.
  if (Reading.PostedCount == 0 && Reading.NetmailCreditsUsed == 0) {
    Reading.BookingDue = false;
    return;
  }
  BookPacket();
}

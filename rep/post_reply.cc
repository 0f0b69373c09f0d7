// Posting a reply into the host's boards.
#include "rep/post_reply.h"

#include <vector>

#include "common/text.h"
#include "msgbase/board_state.h"
#include "msgbase/header_file.h"
#include "msgbase/message_append.h"
#include "rep/duplicate_scan.h"
#include "rep/netmail_check.h"
#include "rep/reply_date.h"
#include "rep/reply_file.h"
#include "rep/reply_state.h"
#include "rep/reply_text.h"
#include "session/door_config.h"
#include "session/door_session.h"
#include "session/log.h"
#include "store/user_record.h"
#include "terminal/terminal.h"

namespace {

// Turns the reply held in Reading into a message on a board. PostReply settles the conference and
// privacy first, since the reference check, the display and the append use them, then fills in the
// header, builds the text and hands both to ScanAndAppend. A broken rule does not stop a reply:
// its note is put into the text and the reply goes privately to the sysop's conference. Just a
// foreign writer or a duplicate keeps it from being posted.
constexpr size_t LoggedWidth = 16;
constexpr size_t MaxNote = 79;
constexpr char Tagline[] = " \xFE NORDA 1.0";

// What posting decides before anything is written.
struct ReplyPlan {
  // 0 and 2 are treated as public, PrivacyPrivate as private.
  uint8_t Privacy = 0;
  uint16_t Reference = 0;
};

// A subject starting with "NE:", in any case, gets both the header flag and a notice in the text.
bool Bagged() { return UpperCase(Reading.Qwk.QwkSubject.substr(0, 3)) == "NE:"; }

void PrintLine(const std::string& colour, const std::string& text) {
  Print(Ansi.Bold + colour + text + Ansi.LineEnd);
}

void PrintRuleChange(const std::string& text) { Print(Ansi.Reset + text + Ansi.LineEnd); }

// The conference rules, in order; a later note replaces an earlier one.
void ApplyConferenceRules(ReplyPlan& plan) {
  bool changePrivacy = HasDoorOption('D');
  if (!ConferenceExists(Reading.Conference)) {
    Reading.RejectionNote = "conference (" + Reading.ConferenceText + ") does not exist";
    Reading.Conference = Config.SysopConference;
  }
  plan.Privacy = Reading.Qwk.QwkStatus == '*' || Reading.Qwk.QwkStatus == '+' ? PrivacyPrivate : 0;
  if (plan.Privacy == 0 && HasDoorOption('K')) plan.Privacy = 2;
  if (ConferenceHere.PublicOnly && plan.Privacy == PrivacyPrivate) {
    if (changePrivacy) {
      PrintRuleChange("Public only conference -- privacy flag changed to (Public)");
      plan.Privacy = 0;
    } else {
      Reading.RejectionNote = "Cannot post private messages in a public messages only conference";
    }
  }
  if (ConferenceHere.ReadOnly) {
    if (changePrivacy) {
      PrintRuleChange("Read only conference -- privacy flag changed to (Private)");
      plan.Privacy = PrivacyPrivate;
    } else {
      Reading.RejectionNote = "Cannot post messages in a read only conference";
    }
  }
  if (ConferenceHere.PrivateOnly && plan.Privacy != PrivacyPrivate) {
    if (changePrivacy) {
      PrintRuleChange("Private only conference -- privacy flag changed to (Private)");
      plan.Privacy = PrivacyPrivate;
    } else {
      Reading.RejectionNote = "Cannot post public messages in a private messages only confernece";
    }
  }
  // A note may quote the reply (its conference field, its first line): it is
  // posted and shown cleaned like every line of the reply.
  Reading.RejectionNote = CutText(CleanReplyLine(Reading.RejectionNote, ConferenceHere.Strip), MaxNote);
  if (Reading.RejectionNote.empty()) return;
  PrintLine(Ansi.Red, Reading.RejectionNote);
  Reading.Conference = Config.SysopConference;
  plan.Privacy = PrivacyPrivate;
}

// The message replied to, when it is one of the board's messages.
uint16_t CheckedReference() {
  if (HasDoorOption('R')) return 0;
  uint32_t reference = 0;
  if (!ReadFieldNumber(Reading.Qwk.QwkReference, reference) || reference == 0) return 0;
  const ConferenceEntry& entry = Conferences[Reading.Conference];
  // The base number itself is the control record, not a message.
  if (reference <= entry.BaseNumber || reference > entry.HighMessage) {
    PrintLine(Ansi.Yellow, "Invalid reference number.");
    return 0;
  }
  return static_cast<uint16_t>(reference);
}

void ShowConference(const ReplyPlan& plan) {
  const ConferenceEntry& entry = Conferences[Reading.Conference];
  bool netStatus = ConferenceHere.NetStatusHere;
  if (!netStatus) {
    Print(Ansi.Bold + Ansi.Yellow + "Msg Conf: " + Ansi.Cyan + "(" + IntToText(Reading.Conference) + ") " +
          entry.NetworkId + "/" + entry.ConferenceName);
  }
  // The private mark ends the line itself and is printed under net status too, where the
  // conference is not shown.
  if (plan.Privacy == PrivacyPrivate) Print(" (Private Msg)" + Ansi.LineEnd);
  else if (!netStatus) Print(Ansi.LineEnd);
}

void LogReply() {
  const ConferenceEntry& entry = Conferences[Reading.Conference];
  LogLine("msg [" + entry.NetworkId + "/" + entry.ConferenceName + "] TO [" +
          PadRight(ProperName(Reading.Qwk.QwkTo.substr(0, LoggedWidth)), LoggedWidth) + "] RE [" +
          PadRight(Reading.Qwk.QwkSubject.substr(0, LoggedWidth), LoggedWidth) + "]");
}

// The writer; false (after the refusal) when a caller without net status
// sends a reply written by someone else.
bool TakeWriter(MessageHeader& header) {
  std::string from = TrimRight(Reading.Qwk.QwkFrom);
  if (ConferenceHere.NetStatusHere) {
    header.From = ProperName(from);
    Print(header.From + " -> ");
    return true;
  }
  if (!SameName(from, Session.UserName)) {
    PrintLine(Ansi.Red, "Cannot post message because it is not from the user online");
    LogLine("identity crisis");
    return false;
  }
  header.From = Session.UserName;
  Print(Ansi.Bold + Ansi.Yellow + "    From: " + Ansi.Cyan + header.From + Ansi.LineEnd);
  return true;
}

void TakeAddressee(MessageHeader& header) {
  std::string to = TrimRight(Reading.Qwk.QwkTo);
  // Netmail keeps "SYSOP" as it stands, since it may mean the sysop at the other end. Just the
  // upper-case spelling is replaced.
  if (to == "SYSOP" && !Reading.NetmailMarked) header.To = ProperName(UpperCase(Config.SysopName));
  else header.To = ProperName(to);
  // The mark makes a message reach every reader, so from anyone but a sysop it is turned into a
  // plain "All".
  if (!header.To.empty() && header.To[0] == EveryReaderMark && !Session.IsSysop) header.To = "All";
  if (ConferenceHere.NetStatusHere) Print(header.To + " (");
  else Print(Ansi.Bold + Ansi.Yellow + "      To: " + Ansi.Cyan + header.To + Ansi.LineEnd);
}

void ShowSubject(const MessageHeader& header) {
  if (ConferenceHere.NetStatusHere) Print(header.Subject + ")" + Ansi.LineEnd);
  else Print(Ansi.Bold + Ansi.Yellow + " Subject: " + Ansi.Cyan + header.Subject + Ansi.LineEnd);
}

// The door's own lines go ahead of the caller's text, each notice followed by an empty line, and
// the tagline comes last.
std::vector<std::string> PostedLines() {
  std::vector<std::string> lines = {";rep:" + IntToText(User.UserNumber)};
  if (!Reading.RejectionNote.empty()) {
    lines.push_back("[NORDA: " + Reading.RejectionNote + "]");
    lines.push_back("");
  }
  if (Bagged()) {
    lines.push_back("[NORDA: message marked (BAGGED) so that MBAGGER does not process it]");
    lines.push_back("");
  }
  for (std::string& line : ReplyLines(Reading.Text, Session.DotLinesAllowed, ConferenceHere.Strip))
    lines.push_back(std::move(line));
  if (HasDoorOption('Z') && !ConferenceHere.NetStatusHere)
    lines.push_back(CleanReplyLine(Tagline, ConferenceHere.Strip));
  return lines;
}

// The duplicate scan and the append. The scan's end (the records added
// meanwhile) and the append run under the board's new-record lock, so that
// two doors posting the same reply at once cannot both post it. Returns the
// new number, 0 for a duplicate or a full board: the reply is refused alone
// and the packet goes on.
uint16_t ScanAndAppend(MessageHeader& header, const std::vector<std::string>& lines, uint16_t reference) {
  bool scan = !(HasDoorOption('X') && !Reading.FirstScanPending);
  HeaderFile headers;
  OpenHeaders(headers, Reading.Conference);
  MessageHeader copy;
  bool duplicate = scan && FindPacketDuplicate(headers, headers.RecordCount, header, true, &copy);
  bool full = false;
  uint16_t number = 0;
  if (!duplicate) {
    LockHeaders(headers);
    duplicate = scan && FindPacketDuplicate(headers, headers.RecordCount, header, false, &copy);
    full = !duplicate && BoardFull(headers);
    if (!duplicate && !full) {
      number = AppendLocked(headers, Reading.Conference, header, lines);
      if (reference != 0) LinkReply(Reading.Conference, reference, number);
    }
    UnlockHeaders(headers);
  }
  if (duplicate && reference != 0 && copy.ReplyTo == reference) {
    // The same reply sent again after a door died between posting it and
    // linking it: the link it lacks is made now (LinkReply adds none twice).
    LockHeaders(headers);
    LinkReply(Reading.Conference, reference, copy.Number);
    UnlockHeaders(headers);
  }
  CloseHeaders(headers);
  if (duplicate) {
    PrintLine(Ansi.Red, "Message not posted as it has been identified as a duplicate");
    LogLine("duplicate");
    return 0;
  }
  if (full) {
    PrintLine(Ansi.Red, "Message not posted as the message base is full");
    LogLine("message base full [" + Conferences[Reading.Conference].BoardFolder + "]");
    return 0;
  }
  if (scan) {
    Reading.FirstScanPending = false;
    if (HasDoorOption('X')) Print(Ansi.Reset + Ansi.Bold + "Express duplicate scan activated" + Ansi.LineEnd);
  }
  return number;
}

}  // namespace

void PostReply() {
  MessageHeader& header = Reading.Header;
  header.Flags = Bagged() ? FlagBagged : 0;
  ReplyPlan plan;
  ApplyConferenceRules(plan);
  NeedBoardState(Reading.Conference);
  header.Date = HostDate(Reading.Qwk.QwkDate);
  header.Time = HostTime(Reading.Qwk.QwkTime);
  header.Weekday = Weekday(header.Date);
  plan.Reference = CheckedReference();
  ShowConference(plan);
  header.Status = 0;
  LogReply();
  if (!TakeWriter(header)) return;
  TakeAddressee(header);
  header.Subject = TrimRight(Reading.Qwk.QwkSubject);
  ShowSubject(header);
  header.Privacy = plan.Privacy;
  header.ReplyTo = plan.Reference;
  std::vector<std::string> lines = PostedLines();
  uint16_t number = ScanAndAppend(header, lines, plan.Reference);
  if (number == 0) return;
  ShowNetmailCost();
  ++Reading.PostedCount;
  if (plan.Reference != 0)
    PrintLine(Ansi.Yellow, "Linking reply chain ... Reference " + IntToText(plan.Reference));
}

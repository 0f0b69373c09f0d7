// The selection rule of the message scan.
#include "qwk/want_message.h"

#include "qwk/qwk_header.h"
#include "session/door_config.h"
#include "session/door_session.h"

namespace {

std::string_view QwkFrom(const MessageHeader& header) { return QwkName(header.From); }

bool ByScanFlag(const MessageHeader& header, const WantRules& rules) {
  std::string_view to = QwkTo(header);
  std::string_view from = QwkFrom(header);
  // Names are compared as cut to 25 characters and case exact, so rules.UserName must be cut the
  // same way.
  bool toCaller = to == rules.UserName || AddressedToEveryReader(header);
  switch (rules.Flag) {
    case ScanFlag::All:
      if (header.Privacy != PrivacyPrivate) return true;
      // Net status opens private mail only together with option I; the sysop, the addressee and
      // the sender need neither.
      return rules.IsSysop || (rules.NetStatusHere && rules.OptionI) || toCaller ||
             from == rules.UserName;
    case ScanFlag::You:
      return toCaller;
    case ScanFlag::YouAndAll:
      // Only this exact spelling matches: a message to "ALL" is not taken here.
      return toCaller || to == "All";
    case ScanFlag::Not:
      return false;
  }
  return false;
}
}  // namespace

std::string_view QwkTo(const MessageHeader& header) { return QwkName(header.To); }

bool AddressedToCaller(const MessageHeader& header, std::string_view userName) {
  return QwkTo(header) == userName;
}

bool AddressedToEveryReader(const MessageHeader& header) {
  return !header.To.empty() && header.To[0] == EveryReaderMark;
}

bool WantMessageBy(const MessageHeader& header, const WantRules& rules) {
  // A nonzero Status rules the message out before any flag or name is looked at.
  if (header.Status != 0) return false;
  // The fields hold 0 when nobody's hash was stored, so a caller whose hash
  // is 0 cannot be told apart by them.
  if (rules.NameHash != 0) {
    // The node is compared with the hash only while the net is 0; with a net set, an equal number
    // does not exclude the message.
    if (header.NetmailNet == 0 && header.NetmailNode == rules.NameHash) return false;
    if (header.ReplyLink3 == rules.NameHash) return false;
  }
  if (!ByScanFlag(header, rules)) return false;
  if (rules.OptionT && header.NetmailNet != 0) return false;
  // Applies even after the scan flag has accepted the message, so a caller's note to himself also
  // needs OwnMessages.
  if (QwkFrom(header) == rules.UserName && !rules.OwnMessages) return false;
  return true;
}

WantRules CurrentWantRules(int conference) {
  WantRules rules;
  rules.UserName = Session.QwkUserName;
  rules.NameHash = Session.NameHash;
  rules.Flag = GetScanFlag(Settings, conference);
  rules.IsSysop = Session.IsSysop;
  // Comes from the conference loaded now, while the scan flag above goes by the number passed in;
  // the two must be the same conference.
  rules.NetStatusHere = ConferenceHere.NetStatusHere;
  rules.OptionI = HasDoorOption('I');
  rules.OptionT = HasDoorOption('T');
  rules.OwnMessages = Settings.OwnMessages != 0;
  return rules;
}

bool WantMessage(const MessageHeader& header, int conference) {
  // Gathers the rules anew on each call, so a changed setting counts from the next message on.
  return WantMessageBy(header, CurrentWantRules(conference));
}

// The selection rule of the message scan.
#include "qwk/want_message.h"

#include "common/text.h"
#include "session/door_config.h"
#include "session/door_session.h"

namespace {

bool FromCaller(const MessageHeader& header, const WantRules& rules) {
  return SameName(header.From, rules.UserName);
}

bool ByScanFlag(const MessageHeader& header, const WantRules& rules) {
  bool toCaller = AddressedToCaller(header, rules.UserName) || AddressedToEveryReader(header);
  switch (rules.Flag) {
    case ScanFlag::All:
      if (header.Privacy != PrivacyPrivate) return true;
      return rules.IsSysop || (rules.NetStatusHere && rules.OptionI) || toCaller ||
             FromCaller(header, rules);
    case ScanFlag::You:
      return toCaller;
    case ScanFlag::YouAndAll:
      return toCaller || SameName(header.To, "All");
    case ScanFlag::Not:
      return false;
  }
  return false;
}
}  // namespace

// Posting stores an addressee proper-cased with single blanks, while the
// host keeps the caller's name as it was typed at logon: both are compared
// in posting's form, so a reply reaches the caller whatever case it is in.
bool AddressedToCaller(const MessageHeader& header, const std::string& userName) {
  return SameName(header.To, userName);
}

bool AddressedToEveryReader(const MessageHeader& header) {
  return !header.To.empty() && header.To[0] == EveryReaderMark;
}

bool WantMessageBy(const MessageHeader& header, const WantRules& rules) {
  if (header.Status != 0) return false;
  // The fields hold 0 when nobody's hash was stored, so a caller whose hash
  // is 0 cannot be told apart by them.
  if (rules.NameHash != 0) {
    if (header.NetmailNet == 0 && header.NetmailNode == rules.NameHash) return false;
    if (header.ReplyLink3 == rules.NameHash) return false;
  }
  if (!ByScanFlag(header, rules)) return false;
  if (rules.OptionT && header.NetmailNet != 0) return false;
  if (FromCaller(header, rules) && !rules.OwnMessages) return false;
  return true;
}

WantRules CurrentWantRules(int conference) {
  WantRules rules;
  rules.UserName = Session.UserName;
  rules.NameHash = Session.NameHash;
  rules.Flag = GetScanFlag(Settings, conference);
  rules.IsSysop = Session.IsSysop;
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

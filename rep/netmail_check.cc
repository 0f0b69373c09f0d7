// Recognising, charging and routing netmail replies.
#include "rep/netmail_check.h"

#include "common/text.h"
#include "platform/dos/dos.h"
#include "rep/reply_state.h"
#include "rep/reply_text.h"
#include "session/close_file.h"
#include "session/door_config.h"
#include "session/door_session.h"
#include "session/fatal.h"
#include "store/user_record.h"
#include "terminal/terminal.h"

namespace {

// In "123/456" the net is characters 0 to 2, the slash is 3 and the node is 4 to 6; the parsing
// below has these offsets written out.
constexpr size_t AddressLength = 7;
constexpr size_t AddressSlash = 3;

// Does not check the length: text must hold at least at + 3 characters. The callers here ask only
// about lines already known to be seven long.
bool ThreeDigits(const std::string& text, size_t at) {
  for (size_t i = at; i < at + 3; ++i)
    if (text[i] < '0' || text[i] > '9') return false;
  return true;
}

// Removes a leading prefix; true when it was there.
bool TakePrefix(std::string& line, const std::string& prefix) {
  // A line shorter than the prefix compares unequal and is left as it was.
  if (line.compare(0, prefix.size(), prefix) != 0) return false;
  line.erase(0, prefix.size());
  return true;
}

// Netmail to the board's own net is free unless the caller's flags say so.
bool FreeNet(uint16_t net) { return net == Config.HomeNet && !Session.NetmailAlwaysCharged; }

// The conference that takes the netmail of a network, or NoConference.
int NetmailConferenceOf(const std::string& networkId) {
  // Networks are numbered from 1 but NetmailRouting from 0, hence k - 1. An empty id matches no
  // network, and of two networks with the same id the first one counts.
  for (int k = 1; k <= NetworkCount; ++k) {
    if (!networkId.empty() && NetworkIdAt(k) == networkId) return Config.NetmailRouting[k - 1];
  }
  return NoConference;
}

std::string NetworkIdOf(int conference) {
  // A number outside the table must not index Conferences. It gives two zero bytes, which is not
  // the empty id that NetmailConferenceOf passes over.
  if (conference < 0 || conference >= ConferenceCount) return std::string(2, '\0');
  return Conferences[conference].NetworkId;
}

bool InNodelist(const std::string& address) {
  std::string name = Host.GtPath + "\\NODELIST.BBS";
  DosFile nodelist;
  NoteFileName(DosFullPath(name));
  CheckIo(DosOpenText(nodelist, name));
  // A failed read ends the search just as the end of the list does: the address then counts as not
  // listed.
  bool found = false;
  std::string line;
  while (!found && DosReadLine(nodelist, line) == DosOk) found = line.compare(0, AddressLength, address) == 0;
  CloseAfterUse(nodelist);
  return found;
}

void RouteAddress(uint16_t net) {
  // Used credits are those ShowNetmailCost has counted so far: with 3 credits and 2 used one more
  // may go, with 3 used only a free net may.
  bool mayGo = User.NetmailCredits > Reading.NetmailCreditsUsed || FreeNet(net);
  if (!mayGo) {
    Reading.RejectionNote = "Insufficient netmail credits";
    return;
  }
  Reading.NetmailMarked = true;
  std::string networkId = NetworkIdOf(Reading.Conference);
  // The note is set first and cleared only when a netmail conference is found, so without one the
  // reply keeps both its conference and the note.
  Reading.RejectionNote = networkId + " network does not have a netmail conference";
  int target = NetmailConferenceOf(networkId);
  if (target != NoConference) {
    Reading.Conference = target;
    Reading.RejectionNote.clear();
  }
}

}  // namespace

// Only the length and the slash decide the result: "12A/456" gives true with net 0 and node 456,
// so that NetmailCheck can refuse it with a note instead of taking it for ordinary text. On false,
// net and node are left untouched.
bool ParseNetmailAddress(const std::string& line, uint16_t& net, uint16_t& node) {
  if (line.size() != AddressLength || line[AddressSlash] != '/') return false;
  net = ThreeDigits(line, 0) ? static_cast<uint16_t>(TextToInt(line.substr(0, 3))) : 0;
  node = ThreeDigits(line, 4) ? static_cast<uint16_t>(TextToInt(line.substr(4, 3))) : 0;
  return true;
}

void NetmailCheck() {
  MessageHeader& header = Reading.Header;
  Reading.NetmailMarked = false;
  header.NetmailNet = header.ReplyLink1 = header.ReplyLink2 = header.ReplyLink3 = 0;
  header.NetmailNode = 0;
  // For an address such as "123/456" the node replaces a hash put into NetmailNode here; one in
  // ReplyLink3 stays.
  if (ConferenceHere.NetStatusHere) {
    (ConferenceHere.Netmail ? header.ReplyLink3 : header.NetmailNode) = Session.NameHash;
  }
  // Only the reply's own text counts: a reply without a text block has no
  // first line, even when another message follows it.
  std::string line = FirstTextLine(Reading.Text.substr(0, QwkBlockSize));
  // The order matters: "->;nm:123/456" loses both marks, while after a leading ";nm:" a "->" would
  // stay in the line and spoil the address.
  if (TakePrefix(line, "->")) Reading.NetmailMarked = true;
  if (TakePrefix(line, ";nm:")) Reading.NetmailMarked = true;
  Reading.FirstLine = line;
  uint16_t net = 0, node = 0;
  Reading.FirstLineIsAddress = ParseNetmailAddress(line, net, node);
  if (!Reading.FirstLineIsAddress) return;
  header.NetmailNet = net;
  if (ThreeDigits(line, 0)) header.NetmailNode = node;
  if (ThreeDigits(line, 0) && ThreeDigits(line, 4)) RouteAddress(net);
  else Reading.RejectionNote = "Netmail net/node not specified correctly";
  // Looked up last, so this note replaces one from above; the mark and conference set by
  // RouteAddress stay as they are.
  if (!HasDoorOption('V') && !InNodelist(line))
    Reading.RejectionNote = "Cannot locate net/node " + line + " in nodelist";
}

void ShowNetmailCost() {
  // PostReply calls this only once the reply has its number, so a duplicate or a full board costs
  // no credit.
  if (!Reading.FirstLineIsAddress || !Reading.RejectionNote.empty()) return;
  Print(Ansi.Bold + Ansi.Yellow + "Net/Node: " + Ansi.Cyan + Reading.FirstLine + Ansi.Yellow + " Cost: " +
        Ansi.Cyan);
  if (FreeNet(Reading.Header.NetmailNet)) {
    Print("no charge" + Ansi.LineEnd);
  } else {
    Print("1 credit" + Ansi.LineEnd);
    // RouteAddress compares this count with the caller's credits for the next address: with one
    // credit, a second charged netmail is refused.
    ++Reading.NetmailCreditsUsed;
  }
}

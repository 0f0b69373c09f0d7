// Contents of the sample's message boards.
#include "tools/gthost/sample_boards.h"

#include <cstdio>
#include <cstdlib>
#include <stdexcept>

namespace gthost {

namespace {

constexpr const char* kJohn = "JOHN DOE";
constexpr const char* kSysop = "SAM SYSOP";
constexpr const char* kMary = "MARY MINOR";
constexpr const char* kNancy = "NANCY NETWORK";
constexpr const char* kPat = "PAT SPECIAL";
constexpr const char* kTwinA = "TWIN ACQ";
constexpr const char* kTwinB = "TWIN PAA";
const std::string kEveryReader = "\x15";

// Day of the week of a "MM-DD-YY" date (19YY), 1 = Sunday.
unsigned WeekdayOf(const std::string& date) {
  // The fields are taken from fixed columns, so the date must be 8 characters wide. A blank in
  // place of the leading zero is fine, since atoi skips it.
  int m = std::atoi(date.substr(0, 2).c_str());
  int d = std::atoi(date.substr(3, 2).c_str());
  int y = 1900 + std::atoi(date.substr(6, 2).c_str());
  static const int offsets[] = {0, 3, 2, 5, 0, 3, 5, 1, 4, 6, 2, 4};
  // January and February count as months of the year before, so that a leap day falls at the end
  // of the counted year and affects only the dates after it.
  if (m < 3) y -= 1;
  // For " 6-15-94": 1994 + 498 - 19 + 4 + 3 + 15 = 2495, and 2495 % 7 = 3, a Wednesday, returned
  // as 4.
  const int dow = (y + y / 4 - y / 100 + y / 400 + offsets[(m + 11) % 12] + d) % 7;  // 0 = Sunday
  return static_cast<unsigned>(dow + 1);
}

// "MM-DD-YY" with the month's leading zero as a blank, as the host writes it.
std::string HostDate(int month, int day, int year) {
  // Both a two-digit and a four-digit year work: 7, 1, 94 gives " 7-01-94". The fixed width
  // matters, because Msg passes the result on to WeekdayOf.
  char buf[16];
  std::snprintf(buf, sizeof buf, "%2d-%02d-%02d", month, day, year % 100);
  return buf;
}

std::string HostTime(int hour, int minute) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "%2d:%02d", hour, minute);
  return buf;
}

// The weekday is derived from the date, so the two can't disagree. No message number is set: a
// message's place in its board's list decides it, and callers change the remaining header fields
// afterwards.
BoardMessage Msg(const std::string& from, const std::string& to, const std::string& subject,
                 std::vector<std::string> text, const std::string& date = " 6-15-94",
                 const std::string& time = "14:30") {
  BoardMessage m;
  m.header.from = from;
  m.header.to = to;
  m.header.subject = subject;
  m.header.date = date;
  m.header.time = time;
  m.header.weekday = WeekdayOf(date);
  m.text = std::move(text);
  return m;
}

// Takes and returns the message by value, so that it can be wrapped around Msg inside an
// initializer list.
BoardMessage Private(BoardMessage m) {
  m.header.privacy = 1;
  return m;
}

// Netmail is marked private as well. The address is the destination: 100/1, the address in this
// board's own origin line, is used for mail coming in.
BoardMessage Netmail(BoardMessage m, unsigned net, unsigned node) {
  m.header.netmailNet = net;
  m.header.netmailNode = node;
  m.header.privacy = 1;
  return m;
}

// A line of exactly n characters that shows where it ends.
std::string RulerLine(std::size_t n) {
  // Each character is the last digit of its column, counted from 1, and the last one becomes a
  // bar: 12 gives "12345678901|". n must be at least 1, because back() needs a character to
  // replace.
  std::string s;
  for (std::size_t i = 0; s.size() < n; ++i) s += static_cast<char>('0' + (i + 1) % 10);
  s.back() = '|';
  return s;
}

// The MAIN board has base number 0, so v[i] is message i + 1. The reply links, the replyTo values
// and the indexes below all count on this order: a message inserted in the middle would shift
// every number after it, so new ones belong at the end.
std::vector<BoardMessage> MainMessages() {
  std::vector<BoardMessage> v;
  // 1: a welcome with a tear line and an origin line after it.
  v.push_back(Msg(kSysop, "All", "Welcome to the board",
                  {"Welcome to The NORDA Test Board.", "", "Please read the bulletins before you post.", "",
                   "--- GT Power 17.00", ".ORIGIN: 100/1 The NORDA Test Board"},
                  " 6-01-94", " 9:05"));
  // Messages 2 and 5 point back here with replyTo = 1.
  v[0].header.replyLink1 = 2;
  v[0].header.replyLink2 = 5;
  v[0].header.replyLink3 = 17;
  // 2: to the caller, public, a reply to 1.
  v.push_back(Msg(kMary, kJohn, "Hello John", {"Hi John,", "", "nice to see you here.", "", "Mary"}, " 6-02-94"));
  v[1].header.replyTo = 1;
  // 3: to the caller, private.
  v.push_back(Private(Msg(kMary, kJohn, "Private note", {"John, this one is just for you."}, " 6-02-94", "15:00")));
  // 4: private to someone else.
  v.push_back(Private(Msg(kSysop, kMary, "Your account", {"Mary, your account is validated."}, " 6-03-94")));
  // 5: from the caller.
  v.push_back(Msg(kJohn, "All", "My first message", {"Hello everybody.", "", "John"}, " 6-03-94", "20:15"));
  v[4].header.replyTo = 1;
  // 6: to every reader (first character 21).
  v.push_back(Msg(kSysop, kEveryReader, "Notice to every reader", {"The board is down on Sunday night."},
                  " 6-04-94"));
  // 7: tabs.
  v.push_back(Msg(kNancy, "All", "Tabs in text", {"Name\tNet\tNode", "Nancy\t100\t2", "\tindented by a tab"},
                  " 6-05-94"));
  // 8: long lines: exactly 127 characters, 128, 255 and 300.
  v.push_back(Msg(kPat, kJohn, "Long lines",
                  {"Four long lines follow.", RulerLine(127), RulerLine(128), RulerLine(255), RulerLine(300), "End."},
                  " 6-05-94", "11:11"));
  // 9: an empty text.
  v.push_back(Msg(kMary, "All", "Empty message", {}, " 6-06-94"));
  // 10: an origin line before any tear line.
  v.push_back(Msg(kSysop, "All", "Origin first",
                  {"An origin line with no tear line before it.", ".ORIGIN: 100/1 The NORDA Test Board"},
                  " 6-06-94"));
  // 11: "##" kludges and a route line.
  v.push_back(Msg(kSysop, kJohn, "Kludges",
                  {"##MSGID: 100/1 0badcafe", "##PID: GT 17.00", "Hello with kludges.", "",
                   "  Route: 100/1 200/5 300/10"},
                  " 6-07-94"));
  // 12: ";rep" lines and a tear line followed by short lines.
  v.push_back(Msg(kJohn, kSysop, "Re: Kludges",
                  {";rep 11", "Thanks for the kludges.", ";reply text that starts like a rep line", "---", "",
                   "x", "ok", "--- NORDA 1.0"},
                  " 6-07-94", "21:00"));
  v[11].header.replyTo = 11;
  // 13: deleted.
  v.push_back(Msg(kMary, kJohn, "Deleted message", {"This message was deleted."}, " 6-08-94"));
  // A deleted message stays in the list and keeps its number, so the messages after it don't move
  // up.
  v[12].header.status = 1;
  // 14: text missing while the marker of 15 follows in the same file.
  v.push_back(Msg(kMary, "All", "Missing text", {"never written"}, " 6-08-94"));
  // The message still takes up number 14 and keeps its header. The flag applies to the text alone.
  v[13].textMissing = true;
  // 15: already received by the caller.
  v.push_back(Msg(kSysop, kJohn, "Already received", {"You read this one before."}, " 6-09-94"));
  v[14].header.flags = 0x01;
  // 16: a full 31-character name and subject with no NUL.
  v.push_back(Msg("ABCDEFGHIJKLMNOPQRSTUVWXYZ12345", "All", "A subject of 31 characters !!!!",
                  {"Name and subject fill their fields."}, " 6-10-94"));
  // 17: lower-case "all", a January date and the hour 24.
  v.push_back(Msg(kMary, "all", "Midnight", {"Posted just after midnight."}, " 1-05-95", "24:10"));
  // 18: public with privacy code 2, kept by the mail bagger.
  v.push_back(Msg(kSysop, "All", "Bagged", {"Privacy 2 and flag 10h."}, " 6-11-94"));
  v[17].header.privacy = 2;
  v[17].header.flags = 0x10;
  // 19: the caller's name in mixed case.
  v.push_back(Msg(kMary, "John Doe", "Mixed case name", {"Addressed to John Doe in mixed case."}, "12-24-94"));
  // 20: tear line "--- " then short lines, and high characters.
  v.push_back(Msg(kSysop, kJohn, "Tear line",
                  {"Box: \xDA\xC4\xC4\xBF  Accents: caf\x82 na\xA8ve", "--- GT Power", "", "a", "ok"},
                  "12-31-94", "23:59"));
  // 21 .. 30: chatter; 30 (last slot of its file) has no text.
  for (int i = 21; i <= 30; ++i) {
    // Odd numbers come from one twin and even numbers from the other, while 21, 24, 27 and 30 go
    // to the caller. The dates run from " 7-01-94" to " 7-10-94", and message 21 gets the time "
    // 9:21".
    const std::string n = std::to_string(i);
    v.push_back(Msg(i % 2 ? kTwinA : kTwinB, i % 3 ? "All" : kJohn, "Chat " + n,
                    {"Chat line one of message " + n + ".", "Chat line two."}, HostDate(7, i - 20, 94),
                    HostTime(8 + i % 10, i)));
  }
  v.back().textMissing = true;
  return v;
}

// Message 4 is the one public message here, among private ones to and from the sysop.
std::vector<BoardMessage> SysopMessages() {
  return {
      Private(Msg(kJohn, kSysop, "Question", {"How do I get more netmail credits?"}, " 5-20-94")),
      Private(Msg(kSysop, kJohn, "Re: Question", {"Ask me in chat.", "", "Sam"}, " 5-21-94")),
      Private(Msg(kMary, kSysop, "Validation", {"Please validate my account."}, " 5-22-94")),
      Msg(kNancy, kSysop, "Public comment", {"A public comment to the sysop."}, " 5-23-94"),
      Private(Msg(kPat, kSysop, "Special access", {"Thanks for the special board."}, " 5-24-94")),
  };
}

// Many messages with a repeating mix of addressees, privacy, senders and lengths.
std::vector<BoardMessage> GeneratedMessages(unsigned count, unsigned seed, const std::string& topic) {
  // Nothing here is random: the same count and seed give the same messages on each run. BIG,
  // HIGHBASE, ARCHIVE and DAMAGED are all built from this, so a changed divisor or a reordered
  // name changes all four.
  static const char* const kNames[] = {kMary, kNancy, kPat, kTwinA, kTwinB, kSysop};
  std::vector<BoardMessage> v;
  for (unsigned i = 1; i <= count; ++i) {
    // The seed shifts the pattern, so boards with different seeds don't start with the same
    // senders and addressees.
    const unsigned k = i + seed;
    const std::string from = (k % 13 == 0) ? kJohn : kNames[k % 6];
    // The test for 7 comes before the one for 5, so k = 35 goes to the caller and not to "All".
    // Dividing by 6 first makes the addressee change more slowly than the sender, which varies the
    // pairs. Some messages go to their own sender, such as k = 91, a multiple of both 7 and 13.
    const std::string to = (k % 7 == 0) ? kJohn : (k % 5 == 0) ? "All" : kNames[(k / 6) % 6];
    std::vector<std::string> text;
    // Gives one to five lines: k = 5 has one, k = 4 has five.
    for (unsigned line = 0; line <= k % 5; ++line)
      text.push_back(topic + " message " + std::to_string(i) + ", line " + std::to_string(line + 1) + ".");
    if (k % 10 == 0) text.push_back("--- GT Power 17.00");
    // Days stay within 1 to 28, so the date is valid in any month. For k = 30 the date is "
    // 2-03-94" and the time " 6:30".
    BoardMessage m = Msg(from, to, topic + " " + std::to_string(i), text, HostDate(1 + (k / 28) % 12, 1 + k % 28, 94),
                         HostTime(k % 24, k % 60));
    // Privacy is set without regard to the addressee, so a message to "All" can be private too, as
    // with k = 55.
    if (k % 11 == 0) m.header.privacy = 1;
    if (k % 97 == 0) m.header.status = 1;
    v.push_back(m);
  }
  return v;
}

// With base number 0, v[0] to v[9] are messages 1 to 10. Texts are left for 11, 13, 14 and 15
// only, so a reader meets a missing file as well as a missing marker inside an existing file.
std::vector<BoardMessage> DamagedMessages() {
  std::vector<BoardMessage> v = GeneratedMessages(15, 0, "Damaged");
  for (int i = 0; i < 10; ++i) v[i].textMissing = true;  // the whole of 00001.MES is gone
  v[11].textMissing = true;                              // marker of 12 missing, 13 follows
  return v;
}

std::vector<BoardMessage> FidoChatMessages() {
  std::vector<BoardMessage> v;
  for (int i = 1; i <= 10; ++i) {
    const std::string n = std::to_string(i);
    // The caller sends 3, 6 and 9 and receives 4 and 8. In the text, a hex escape takes in every
    // hex digit that follows it, so each one here is followed by a character that isn't one: a
    // backslash, a full stop or a bracket.
    v.push_back(Msg(i % 3 ? "BOB REMOTE" : kJohn, i % 4 ? "All" : kJohn, "FidoNet chat " + n,
                    {"Echo mail number " + n + " with a high character: \xE1\xE2\xE3.", "\x1b[1mBold in ANSI\x1b[0m",
                     "", "--- GT Power 17.00", " * Origin: Remote Board (200/5)", "  Route: 200/5 100/1"},
                    HostDate(8, i, 94)));
  }
  return v;
}

// Mail going out starts its text with the destination, the node padded to three digits: "200/005"
// for 200/5 in the header. The reply coming in to 100/1 has no such line.
std::vector<BoardMessage> FidoNetmail() {
  return {
      Netmail(Msg(kJohn, "BOB REMOTE", "Netmail to Bob", {"200/005", "Hello Bob, from John."}, " 8-20-94"), 200, 5),
      Netmail(Msg("BOB REMOTE", kJohn, "Re: Netmail to Bob", {"Hi John, got it."}, " 8-21-94"), 100, 1),
      Netmail(Msg(kNancy, "HUB OPERATOR", "Routing", {"012/005", "Please route this."}, " 8-22-94"), 12, 5),
  };
}

std::vector<BoardMessage> LocalNetmail() {
  return {
      Netmail(Msg(kSysop, "SECOND SYSOP", "Local netmail", {"100/002", "Hello neighbour."}, " 7-01-94"), 100, 2),
      Netmail(Msg("SECOND SYSOP", kJohn, "Netmail for John", {"Hello John."}, " 7-02-94"), 100, 1),
  };
}

// The message number is also the day in September, so count must stay within 30 for the dates to
// be real.
std::vector<BoardMessage> Simple(const std::string& topic, unsigned count, const std::string& to, bool priv) {
  std::vector<BoardMessage> v;
  for (unsigned i = 1; i <= count; ++i) {
    BoardMessage m = Msg(kSysop, to, topic + " " + std::to_string(i),
                         {topic + " text " + std::to_string(i) + "."}, HostDate(9, i, 94));
    if (priv) m.header.privacy = 1;
    v.push_back(m);
  }
  return v;
}

// The first message gets the number base + 1. User files aren't asked for here; WithMembers does
// that.
BoardSpec Board(const std::string& name, std::vector<BoardMessage> messages, unsigned base = 0) {
  BoardSpec b;
  b.folder = "C:\\GT\\MSG\\" + name;
  b.baseNumber = base;
  b.messages = std::move(messages);
  return b;
}

// Asks for the user files even when the member list is empty.
BoardSpec WithMembers(BoardSpec b, std::vector<BoardMemberSpec> members) {
  b.userFiles = true;
  b.members = std::move(members);
  return b;
}

// Conferences 15..19, 22..29 and 31..36 fill the conference list past 30, in
// the local network and in EU, a network without a netmail conference.
bool IsTopicConference(unsigned number) {
  // The gaps matter: 20, 21 and 30 have boards of their own in SampleBoards, and including them
  // here would build those boards twice.
  return (number >= 15 && number <= 19) || (number >= 22 && number <= 29) || (number >= 31 && number <= 36);
}

// A topic board: a few messages to All, user files that hold the sysop (and
// MARY in EU) but not JOHN DOE, so that his packets stay as they were.
BoardSpec TopicBoard(const SampleConference& c) {
  // The folder comes from the conference and not from its name, because the two can differ:
  // EUROGAMES is kept in EUROGAME. The board gets two to four messages: 15 has two, 16 three and
  // 17 four.
  BoardSpec b;
  b.folder = c.folder;
  b.messages = Simple(c.name, 2 + c.number % 3, "All", false);
  b.userFiles = true;
  b.members = {{kSysop, 0}};
  if (c.net == "EU") b.members.push_back({kMary, 1});
  return b;
}

}  // namespace

// Each entry holds number, level, name, network, folder and flags. Numbers must be unique and
// below 1000, since GeneratedConferences uses them unchecked as indexes into a table of that size.
// Folder names keep to the 8 characters of DOS, so some are shorter than the conference name. A
// board in SampleBoards belongs to a conference only through an equal folder: SPECIAL and OLDBOARD
// have no entry here.
std::vector<SampleConference> SampleConferences() {
  return {
      {0, 'E', "MAIN", "", "C:\\GT\\MSG\\MAIN", ""},
      {1, 'E', "SYSOP", "", "C:\\GT\\MSG\\SYSOP", ""},
      {2, 'E', "LOCALMAIL", "", "C:\\GT\\MSG\\LOCALNET", "N"},
      {3, 'E', "BIG", "", "C:\\GT\\MSG\\BIG", ""},
      {4, 'E', "HIGHBASE", "", "C:\\GT\\MSG\\HIGHBASE", ""},
      {5, 'E', "NEWS", "", "C:\\GT\\MSG\\NEWS", "R"},
      {6, 'E', "PUBLIC", "", "C:\\GT\\MSG\\PUBLIC", "P"},
      {7, 'E', "PRIVMAIL", "", "C:\\GT\\MSG\\PRIVMAIL", "X"},
      {8, 'E', "VALIDATE", "", "C:\\GT\\MSG\\VALIDATE", "G"},
      {9, 'E', "ARCHIVE", "", "C:\\GT\\MSG\\ARCHIVE", ""},
      {10, 'C', "FIDOCHAT", "FN", "C:\\GT\\MSG\\FIDOCHAT", "S"},
      {11, 'C', "FIDONET", "FN", "C:\\GT\\MSG\\FIDONET", "N"},
      {12, 'E', "DAMAGED", "", "C:\\GT\\MSG\\DAMAGED", ""},
      {13, 'E', "EMPTY", "", "C:\\GT\\MSG\\EMPTY", "pp"},
      {14, 'E', "CTLONLY", "", "C:\\GT\\MSG\\CTLONLY", ""},
      {15, 'E', "CHATTER", "", "C:\\GT\\MSG\\CHATTER", ""},
      {16, 'E', "GAMES", "", "C:\\GT\\MSG\\GAMES", ""},
      {17, 'E', "PROGRAMS", "", "C:\\GT\\MSG\\PROGRAMS", ""},
      {18, 'D', "HARDWARE", "", "C:\\GT\\MSG\\HARDWARE", ""},
      {19, 'E', "FORSALE", "", "C:\\GT\\MSG\\FORSALE", ""},
      {20, 'E', "INTLCHAT", "IN", "C:\\GT\\MSG\\INTLCHAT", ""},
      {21, 'E', "INTLMAIL", "IN", "C:\\GT\\MSG\\INTLMAIL", "N"},
      {22, 'E', "EUROCHAT", "EU", "C:\\GT\\MSG\\EUROCHAT", ""},
      {23, 'E', "EURODEV", "EU", "C:\\GT\\MSG\\EURODEV", ""},
      {24, 'C', "EUROGAMES", "EU", "C:\\GT\\MSG\\EUROGAME", ""},
      {25, 'E', "EUROSALE", "EU", "C:\\GT\\MSG\\EUROSALE", ""},
      {26, 'E', "EUROMUSIC", "EU", "C:\\GT\\MSG\\EUROMUSI", ""},
      {27, 'E', "EUROTRAVL", "EU", "C:\\GT\\MSG\\EUROTRVL", ""},
      {28, 'E', "EUROBOOKS", "EU", "C:\\GT\\MSG\\EUROBOOK", ""},
      {29, 'E', "EUROSPORT", "EU", "C:\\GT\\MSG\\EUROSPRT", ""},
      {30, 'A', "PRIVATE", "", "C:\\GT\\MSG\\PRIVATE", ""},
      {31, 'E', "HUMOR", "", "C:\\GT\\MSG\\HUMOR", ""},
      {32, 'E', "MUSIC", "", "C:\\GT\\MSG\\MUSIC", ""},
      {33, 'E', "MOVIES", "", "C:\\GT\\MSG\\MOVIES", ""},
      {34, 'E', "BOOKS", "", "C:\\GT\\MSG\\BOOKS", ""},
      {35, 'E', "SPORTS", "", "C:\\GT\\MSG\\SPORTS", ""},
      {36, 'E', "TRAVEL", "", "C:\\GT\\MSG\\TRAVEL", ""},
      {40, 'D', "EXACT", "", "C:\\GT\\MSG\\EXACT", "A"},
      {300, 'E', "CONF300", "", "C:\\GT\\MSG\\CONF300", ""},
      {509, 'E', "LASTCONF", "", "C:\\GT\\MSG\\LASTCONF", ""},
  };
}

// Conference 10 becomes "010 | C | FIDOCHAT   | FN=C:\GT\MSG\FIDOCHAT,S". Without a network the
// "FN=" part is left out, and without flags the comma goes too.
std::string ConferenceLineText(const SampleConference& c) {
  char num[8];
  std::snprintf(num, sizeof num, "%03u", c.number);
  std::string name = c.name.substr(0, 10);
  // Together with the substr above this makes the name exactly 10 characters wide, so the columns
  // after it line up.
  name.resize(10, ' ');
  std::string line = std::string(num) + " | " + c.level + " | " + name + " | ";
  if (!c.net.empty()) line += c.net + "=";
  line += c.folder;
  if (!c.flags.empty()) line += "," + c.flags;
  return line;
}

std::vector<BoardSpec> SampleBoards(const SampleBoardOptions& options) {
  std::vector<BoardSpec> boards;

  BoardSpec main = WithMembers(Board("MAIN", MainMessages()),
                               {{kSysop, 30}, {kJohn, 0}, {kMary, 12}, {kTwinA, 3}, {kTwinB, 4}, {kNancy, 20}});
  main.welcome = {"Welcome to the MAIN board.", "Keep it friendly."};
  boards.push_back(main);

  boards.push_back(WithMembers(Board("SYSOP", SysopMessages()), {{kSysop, 5}, {kJohn, 2}, {kMary, 0}}));
  boards.push_back(Board("LOCALNET", LocalNetmail()));
  // The counts are unsigned, so a board of 10 or fewer messages gets 0 here instead of wrapping
  // round to a huge number. With 500 messages the caller's number is 490.
  boards.push_back(WithMembers(Board("BIG", GeneratedMessages(options.bigBoardMessages, 0, "Big")),
                               {{kJohn, options.bigBoardMessages > 10 ? options.bigBoardMessages - 10 : 0},
                                {kMary, 100}}));
  // The 35 messages take the numbers 65501 to 65535, the last that fits in 16 bits. One more
  // message would wrap to 0.
  boards.push_back(
      WithMembers(Board("HIGHBASE", GeneratedMessages(35, 3, "High"), 65500), {{kJohn, 65520}, {kSysop, 65535}}));
  boards.push_back(WithMembers(Board("NEWS", Simple("News", 3, "All", false)), {{kJohn, 1}}));
  // The number 300 lies far above the board's highest message, 4.
  boards.push_back(WithMembers(Board("PUBLIC", Simple("Public", 4, "All", false)), {{kJohn, 300}}));
  boards.push_back(Board("PRIVMAIL", Simple("Private mail", 2, kJohn, true)));

  BoardSpec validate = WithMembers(Board("VALIDATE", Simple("Validated", 2, "All", false)), {{kMary, 0, true}});
  validate.welcome = {"The VALIDATE board needs the sysop's approval.", "You will be validated within a day."};
  boards.push_back(validate);

  // The messages are numbered 101 to 250, so the caller's number 5 lies below the first of them.
  boards.push_back(WithMembers(Board("ARCHIVE", GeneratedMessages(150, 7, "Archive"), 100), {{kJohn, 5}}));

  BoardSpec fidochat = WithMembers(Board("FIDOCHAT", FidoChatMessages()), {{kJohn, 4}, {kNancy, 0}});
  fidochat.welcome = {"Welcome to FidoNet chat.", "Be nice: the whole world reads this."};
  boards.push_back(fidochat);

  boards.push_back(WithMembers(Board("FIDONET", FidoNetmail()), {{kNancy, 0}}));
  boards.push_back(WithMembers(Board("DAMAGED", DamagedMessages()), {{kJohn, 0}}));
  boards.push_back(WithMembers(Board("EMPTY", {}), {{kJohn, 0}}));

  // WithMembers isn't used here, because it would set userFiles. The members are set directly,
  // next to userCtlOnly.
  BoardSpec ctlOnly = Board("CTLONLY", Simple("Control only", 2, "All", false));
  ctlOnly.userCtlOnly = true;
  ctlOnly.members = {{kMary, 1}};
  boards.push_back(ctlOnly);

  boards.push_back(WithMembers(Board("INTLCHAT", Simple("International", 5, "All", false)),
                               {{kNancy, 2}, {kJohn, 3, false, true}}));
  boards.push_back(Board("INTLMAIL", {Netmail(Msg(kNancy, "WORLD HUB", "Intl netmail", {"300/010", "Hi."}), 300, 10)}));
  boards.push_back(WithMembers(Board("PRIVATE", Simple("Sysop only", 3, "All", false)), {{kSysop, 0}}));
  boards.push_back(WithMembers(Board("SPECIAL", Simple("Special", 3, kPat, false)), {{kPat, 0}}));
  boards.push_back(Board("EXACT", Simple("Exact level", 2, "All", false)));
  boards.push_back(WithMembers(Board("CONF300", Simple("Conference 300", 3, kJohn, false)), {{kJohn, 0}}));
  boards.push_back(Board("LASTCONF", Simple("Last conference", 1, "All", false)));
  boards.push_back(Board("OLDBOARD", Simple("Old board", 2, "All", false)));
  for (const SampleConference& c : SampleConferences())
    if (IsTopicConference(c.number)) boards.push_back(TopicBoard(c));
  // The conference name can serve as the folder name here because GeneratedConferences builds both
  // from the same text. Unlike the topic boards, these have JOHN DOE as a member.
  for (const SampleConference& c : GeneratedConferences(options.conferences)) {
    boards.push_back(WithMembers(Board(c.name, Simple(c.name, 3, "All", false)), {{kJohn, 0}}));
  }
  return boards;
}

// total counts the sample's own 40 conferences too: 42 adds two, GEN037 and GEN038, the lowest
// free numbers. With a total of 40 or less the result is empty, and the sample itself is never cut
// down.
std::vector<SampleConference> GeneratedConferences(unsigned total) {
  std::vector<SampleConference> sample = SampleConferences();
  std::vector<bool> taken(1000, false);
  for (const SampleConference& c : sample) taken[c.number] = true;
  std::vector<SampleConference> generated;
  for (unsigned number = 0; number < taken.size() && sample.size() + generated.size() < total; ++number) {
    if (taken[number]) continue;
    char name[8];
    std::snprintf(name, sizeof name, "GEN%03u", number);
    generated.push_back({number, 'E', name, "", std::string("C:\\GT\\MSG\\") + name, ""});
  }
  // Reached with too few only when every number from 0 to 999 is taken, so a total of 1000 still
  // works and 1001 throws.
  if (sample.size() + generated.size() < total) throw std::runtime_error("at most 1000 conferences");
  return generated;
}

}  // namespace gthost

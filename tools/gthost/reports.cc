// Printing the host's files for tests and for the sysop.
#include "tools/gthost/reports.h"

#include <cstdio>
#include <cstdlib>
#include <optional>

#include "tools/gthost/board_writer.h"
#include "tools/gthost/hash_index.h"
#include "tools/gthost/host_config.h"
#include "tools/gthost/host_files.h"
#include "tools/gthost/host_records.h"
#include "tools/gthost/host_users.h"
#include "tools/gthost/name_hash.h"

namespace gthost {

namespace {

// Turns the host's record files into plain text, one report per public Print function. A report
// finds the DOS folder it needs from the configuration or the conference lines, maps it to a real
// path, reads the whole file, checks its size, then cuts out and decodes fixed-size records. Board
// reports also fetch each message's text, either from a packed file or from a file of its own.
// Nothing is kept between calls, so each report shows the files as they are at that moment. When
// the main file or record is not found, the report says so on the same stream and returns false.
std::string Hex2(unsigned v) {
  char buf[8];
  std::snprintf(buf, sizeof buf, "%02X", v & 0xFF);
  return buf;
}

// An empty string is no number, so BoardFolderOf treats it as a folder name. Signs and blanks also
// fail the test.
bool IsNumber(const std::string& s) {
  if (s.empty()) return false;
  for (char c : s)
    if (c < '0' || c > '9') return false;
  return true;
}

}  // namespace

// A name made only of digits is looked up as a conference number, so "007" finds conference 7, and
// a folder whose name is all digits must be given with its path. Other names are upper-cased:
// "main" becomes C:\GT\MSG\MAIN, while "c:\gt\msg\main" is taken as a full path. Only an unknown
// conference number gives nullopt; whether the folder exists shows when PrintBoard reads its
// MESSAGE.CTL.
std::optional<std::string> BoardFolderOf(const std::string& root, const std::string& board) {
  if (IsNumber(board)) {
    for (const ConferenceLine& c : ReadConferences(root))
      if (c.number == static_cast<unsigned>(std::atoi(board.c_str()))) return c.folder;
    return std::nullopt;
  }
  if (board.find('\\') != std::string::npos || board.find(':') != std::string::npos) return UpperAscii(board);
  return "C:\\GT\\MSG\\" + UpperAscii(board);
}

namespace {

// A message text as stored: lines split at CR LF only, so that a lone CR or
// LF shows inside its line, and whether the last line had its CR LF.
struct StoredText {
  std::vector<std::string> lines;
  // Stays true for an empty text, which has no last line to be left open.
  bool lastLineEnded = true;
};

// "a CR LF b" gives the lines "a" and "b" with lastLineEnded false; "a CR LF" gives just "a" with
// it true. In "a CR CR LF" the first CR stays in the line, because only a CR directly before an LF
// ends one.
StoredText SplitAtCrLf(const Bytes& bytes) {
  StoredText t;
  std::string cur;
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    if (bytes[i] == '\r' && i + 1 < bytes.size() && bytes[i + 1] == '\n') {
      t.lines.push_back(cur);
      cur.clear();
      ++i;
    } else {
      cur += static_cast<char>(bytes[i]);
    }
  }
  // Characters left over here had no CR LF after them, so they form the unfinished last line.
  if (!cur.empty()) {
    t.lines.push_back(cur);
    t.lastLineEnded = false;
  }
  return t;
}

// Finds the line equal to message m's marker and takes the lines after it, up to the next line
// that starts with 18h or the end of the file. Gives nullopt both when the file cannot be read and
// when it has no such marker; if a marker occurs twice, the first one counts.
std::optional<StoredText> PackedText(const std::string& root, const std::string& folder, unsigned m) {
  std::optional<Bytes> bytes = ReadBytes(HostPath(root, folder + "\\" + PackedTextName(m)));
  if (!bytes) return std::nullopt;
  const StoredText file = SplitAtCrLf(*bytes);
  const std::string marker = PackedMarker(m);
  for (std::size_t i = 0; i < file.lines.size(); ++i) {
    if (file.lines[i] != marker) continue;
    StoredText text;
    std::size_t j = i + 1;
    // The empty() test must come first, since a blank line has no first character to compare.
    for (; j < file.lines.size() && (file.lines[j].empty() || file.lines[j][0] != '\x18'); ++j)
      text.lines.push_back(file.lines[j]);
    // A text stopped by another marker line must have had its CR LF, or that marker would not
    // start a line. Only a text running to the end of the file takes over the file's own state.
    text.lastLineEnded = j < file.lines.size() || file.lastLineEnded;
    return text;
  }
  return std::nullopt;
}

std::optional<StoredText> MessageText(const std::string& root, const std::string& folder, unsigned m) {
  std::optional<Bytes> bytes = ReadBytes(HostPath(root, folder + "\\" + MessageTextName(m)));
  if (!bytes) return std::nullopt;
  return SplitAtCrLf(*bytes);
}

void PrintText(const std::string& root, const std::string& folder, unsigned m, TextView view, std::ostream& out) {
  if (view == TextView::None) return;
  const bool packedFile = FileExists(HostPath(root, folder + "\\" + PackedTextName(m)));
  // Auto decides by the packed file's existence alone. If that file is there but lacks m's marker,
  // the text is reported missing, with the marker that was sought, and the per-message file is not
  // tried.
  const bool packed = view == TextView::Packed || (view == TextView::Auto && packedFile);
  const std::string name = packed ? PackedTextName(m) : MessageTextName(m);
  std::optional<StoredText> text = packed ? PackedText(root, folder, m) : MessageText(root, folder, m);
  if (!text) {
    out << "  text: missing " << name << (packed ? " " + Visible(PackedMarker(m)) : "") << "\n";
    return;
  }
  out << "  text: " << name << ", " << text->lines.size() << " lines\n";
  for (const std::string& line : text->lines) out << "  | " << Visible(line) << "\n";
  if (!text->lastLineEnded) out << "  text end: no CR LF after the last line\n";
}

// Sixteen bytes to a line with decimal offsets, so they compare directly with field positions such
// as bytes 114-115; a last line may be shorter.
void PrintHeaderBytes(const Bytes& record, std::ostream& out) {
  for (std::size_t at = 0; at < record.size(); at += 16) {
    char offset[24];
    std::snprintf(offset, sizeof offset, "%3zu", at);
    out << "  bytes " << offset << ":";
    for (std::size_t i = at; i < at + 16 && i < record.size(); ++i) out << " " << Hex2(record[i]);
    out << "\n";
  }
}

std::string HomeDirOf(const std::string& root) { return ReadGtConfig(root).homeDir; }

}  // namespace

std::string Visible(const std::string& text) {
  std::string out;
  // The unsigned char matters: with a signed char, bytes from 80h up would be negative and would
  // not index or print as their own values.
  for (unsigned char c : text) {
    if (c < 0x20 || c >= 0x7F) out += "<" + Hex2(c) + "h>";
    else out += static_cast<char>(c);
  }
  return out;
}

// The high word holds the years since 1980 in 7 bits, the month in 4 and the day in 5; the low
// word holds the hour in 5, the minute in 6 and half the seconds in 5. For example 1B624BC0h
// splits into 1B62h (13, 11, 2) and 4BC0h (9, 30, 0), giving 1993-11-02 09:30:00.
std::string DosStampText(std::uint32_t stamp) {
  if (stamp == 0) return "none";
  const unsigned date = stamp >> 16, time = stamp & 0xFFFF;
  const unsigned year = 1980 + (date >> 9), month = (date >> 5) & 15, day = date & 31;
  const unsigned hour = time >> 11, minute = (time >> 5) & 63, second = 2 * (time & 31);
  // The bit fields can hold more than a clock or calendar allows, such as month 15 or a seconds
  // field of 30, which doubles to 60. The day is not checked against the length of its month.
  if (month < 1 || month > 12 || day < 1 || hour > 23 || minute > 59 || second > 59)
    return std::to_string(stamp) + " (no DOS date and time)";
  char text[32];
  std::snprintf(text, sizeof text, "%04u-%02u-%02u %02u:%02u:%02u", year, month, day, hour, minute, second);
  return text;
}

std::string LastCallText(const std::string& stored) {
  // Only the full ten characters can be split, "11-0209:30" into "11-02 09:30"; any other length
  // is shown as stored.
  if (stored.size() != 10) return Visible(stored);
  return Visible(stored.substr(0, 5) + " " + stored.substr(5));
}

bool PrintBoard(const std::string& root, const std::string& board, const BoardView& view, std::ostream& out) {
  std::optional<std::string> folder = BoardFolderOf(root, board);
  std::optional<Bytes> ctl = folder ? ReadBytes(HostPath(root, *folder + "\\MESSAGE.CTL")) : std::nullopt;
  // An unknown conference, an unreadable MESSAGE.CTL and one too short for its first record all
  // end here, so Get16 below has a full record to read.
  if (!ctl || ctl->size() < kMessageRecordSize) {
    out << "no board " << board << "\n";
    return false;
  }
  // Record 0 holds the base number and is no message; record r belongs to message base + r. With
  // base 100 and 4 records the messages are 101 to 103, and 4 + 100 - 1 gives the high message
  // 103. The division drops an incomplete record at the end.
  const std::size_t records = ctl->size() / kMessageRecordSize;
  const unsigned base = Get16(*ctl, kMsgNumber);
  out << "board: " << *folder << "\n";
  out << "base number: " << base << "\n";
  out << "records: " << records << "\n";
  out << "high message: " << (records + base - 1) << "\n";
  for (std::size_t r = 1; r < records; ++r) {
    const Bytes record = RecordBytes(*ctl, kMessageRecordSize, r);
    const MessageHeader h = DecodeMessage(record);
    // Message numbers are 16 bits wide, so the sum wraps past 65535, and the range test below uses
    // the wrapped number.
    const unsigned m = static_cast<unsigned>((base + r) & 0xFFFF);
    if (m < view.first || m > view.last) continue;
    out << "message " << m << "\n";
    // This is the number stored in the record, while the heading's number comes from the record's
    // position, so a disagreement between the two is visible.
    out << "  number: " << h.number << "\n  status: " << h.status << "\n";
    out << "  from: " << Visible(h.from) << "\n  to: " << Visible(h.to) << "\n  subject: " << Visible(h.subject) << "\n";
    out << "  date: " << h.date << "\n  time: " << h.time << "\n  weekday: " << h.weekday << "\n";
    out << "  privacy: " << h.privacy << "\n  flags: " << Hex2(h.flags) << "h\n";
    out << "  netmail: " << h.netmailNet << "/" << h.netmailNode << "\n";
    out << "  reply links: " << h.replyLink1 << " " << h.replyLink2 << " " << h.replyLink3 << "\n";
    out << "  reply to: " << h.replyTo << "\n";
    out << "  bytes 114-115: " << Hex2(record[114]) << "h " << Hex2(record[115]) << "h\n";
    if (view.headerBytes) PrintHeaderBytes(record, out);
    PrintText(root, *folder, m, view.text, out);
  }
  return true;
}

bool PrintCaller(const std::string& root, const std::string& name, std::ostream& out) {
  const std::string home = HomeDirOf(root);
  std::optional<FoundUser> found = FindHostUser(root, home, name);
  if (!found) {
    out << "no user " << name << " in " << home << "\\USER.IDX\n";
    return false;
  }
  const HostUser& u = found->user;
  // The member indexes are searched by this hash of the name, not by the name itself.
  const unsigned hash = HostNameHash(name);
  out << "user: " << u.name << "\n  record: " << found->record << "\n  index slot: " << found->slot
      << "\n  hash: " << hash << "\n  level: " << u.level << "\n  info: " << u.info << "\n  number: " << u.number
      << "\n  netmail credits: " << u.credits << "\n  netmail credits spent: " << u.creditsSpent
      << "\n  download kb: " << u.downloadKb << "\n  download files: " << u.downloadFiles
      << "\n  download kb 2: " << u.downloadKb2 << "\n  pid tag: " << Visible(u.pidTag)
      << "\n  time bank: " << u.timeBank << "\n  bank deposited: " << u.bankDeposited
      << "\n  bank deducted: " << u.bankDeducted << "\n";
  for (const ConferenceLine& c : ReadConferences(root)) {
    out << "conference " << c.number << " " << c.name << " " << c.folder << ": ";
    std::optional<Bytes> idx = ReadBytes(HostPath(root, c.folder + "\\USER_MSG.IDX"));
    if (!idx) {
      out << "no USER_MSG.IDX\n";
      continue;
    }
    const int slot = FindMemberSlot(*idx, hash);
    const IndexSlot s = slot >= 0 ? ReadSlot(*idx, static_cast<unsigned>(slot)) : IndexSlot{};
    // The slot found must also carry the caller's own hash to count as membership. The test for a
    // negative slot comes first because s is then only a default value, not an entry of the index.
    if (slot < 0 || s.hash != hash) {
      out << "not a member\n";
      continue;
    }
    std::optional<Bytes> ctl = ReadBytes(HostPath(root, c.folder + "\\USER_MSG.CTL"));
    out << (s.gone ? "left" : "member") << " (slot " << slot << ", record " << s.record << ")";
    // Record numbers start at 0, so record n needs n + 1 whole records in the file. RecordBytes
    // does not check this itself.
    if (ctl && (s.record + 1) * kUserMsgRecordSize <= ctl->size()) {
      const BoardMember m = DecodeMember(RecordBytes(*ctl, kUserMsgRecordSize, s.record));
      out << " last read " << m.lastRead << " pending " << m.pending << " free " << m.free << " user number "
          << m.userNumber << " hash " << m.hash;
    } else {
      out << " record missing from USER_MSG.CTL";
    }
    out << "\n";
  }
  return true;
}

bool PrintPid(const std::string& root, unsigned node, std::ostream& out) {
  const std::string home = HomeDirOf(root);
  std::optional<Bytes> pid = ReadBytes(HostPath(root, home + "\\PID_FILE.BBS"));
  // Node numbers index the file directly, node 0 being the first record, so the file must hold
  // node + 1 records.
  if (!pid || (node + 1) * kPidRecordSize > pid->size()) {
    out << "no PID record for node " << node << "\n";
    return false;
  }
  const Bytes r = RecordBytes(*pid, kPidRecordSize, node);
  out << "node: " << node << "\n  status: " << Get16(r, kPidStatus) << "\n  line: " << Visible(GetFixed(r, kPidLine, 20))
      << "\n  program: " << Visible(GetFixed(r, kPidProgram, 14))
      << "\n  activity: " << Visible(GetFixed(r, kPidActivity, 32))
      << "\n  caller: " << Visible(GetFixed(r, kPidCaller, 32))
      << "\n  tag: " << Visible(GetFixed(r, kPidDoorTag, 10)) << "\n";
  // Unlike PrintHeaderBytes, offsets are in hex and the inner loop has no test for the record's
  // end, so kPidRecordSize must stay a multiple of 16.
  for (std::size_t at = 0; at < r.size(); at += 16) {
    char offset[24];
    std::snprintf(offset, sizeof offset, "%03zX", at);
    out << offset << ":";
    std::string ascii;
    for (std::size_t i = at; i < at + 16; ++i) {
      out << " " << Hex2(r[i]);
      ascii += (r[i] >= 0x20 && r[i] < 0x7F) ? static_cast<char>(r[i]) : '.';
    }
    out << "  " << ascii << "\n";
  }
  return true;
}

bool PrintSettings(const std::string& root, const std::string& name, std::ostream& out) {
  const std::string home = HomeDirOf(root);
  std::optional<Bytes> ctl = ReadBytes(HostPath(root, home + "\\NORDA.CTL"));
  if (!ctl) {
    out << "no " << home << "\\NORDA.CTL\n";
    return false;
  }
  const std::string key = UpperAscii(name);
  // The bound leaves out an incomplete record at the end of the file.
  for (std::size_t r = 0; (r + 1) * kSettingsRecordSize <= ctl->size(); ++r) {
    const DoorSettings s = DecodeSettings(RecordBytes(*ctl, kSettingsRecordSize, r));
    // A record is chosen by its stored name or by position: "#0" is the first record and "#3" the
    // fourth, which reaches records whose name is unknown or unreadable. The first match is the
    // one printed.
    if (s.name != key && key != "#" + std::to_string(r)) continue;
    out << "settings: " << Visible(s.name) << "\n  record: " << r << "\n  marker: " << s.marker
        << "\n  last call: " << LastCallText(s.lastCall) << "\n  timeout seconds: " << s.timeoutSeconds
        << "\n  protocol: " << Visible(std::string(1, s.protocol))
        << "\n  compression: " << Visible(std::string(1, s.compression)) << "\n  call count: " << s.callCount
        << "\n  max packet kb: " << s.maxPacketKb << "\n  max per conference: " << s.maxPerConference
        << "\n  max per packet: " << s.maxPerPacket << "\n  kb downloaded: " << s.kbDownloaded
        << "\n  messages uploaded: " << s.messagesUploaded << "\n  last speed: " << s.lastSpeed
        << "\n  last scan time: " << DosStampText(s.lastScanTime) << "\n  online: " << s.online
        << "\n  unattended: " << s.unattended << "\n  scan uploads: " << s.scanUploads
        << "\n  scan bulletins: " << s.scanBulletins << "\n  news mode: " << s.newsMode
        << "\n  welcome goodbye: " << s.welcomeGoodbye << "\n  zero message packets: " << s.zeroMessagePackets
        << "\n  own messages: " << s.ownMessages << "\n";
    // Indexed directly by ScanFlagOf's result, which must therefore lie in 0 to 3; the order of
    // the words is the meaning of the values.
    static const char* const kFlagText[] = {"NOT", "YOU", "Y/A", "ALL"};
    for (const ConferenceLine& c : ReadConferences(root))
      out << "  scan flag " << c.number << ": " << kFlagText[ScanFlagOf(s, c.number)] << "\n";
    return true;
  }
  out << "no settings record for " << name << "\n";
  return false;
}

}  // namespace gthost

// Listing a host's users and boards for the sysop.
#include "tools/gthost/host_lists.h"

#include <dirent.h>

#include <cstdio>
#include <map>
#include <optional>

#include "tools/gthost/board_writer.h"
#include "tools/gthost/host_config.h"
#include "tools/gthost/host_files.h"
#include "tools/gthost/host_records.h"
#include "tools/gthost/name_hash.h"
#include "tools/gthost/reports.h"

namespace gthost {

namespace {

constexpr std::size_t kUserKeyWidth = 30;  // the door keys NORDA.CTL by the upper-cased name, cut to 30

std::string Cut(const std::string& text, std::size_t n) { return text.size() > n ? text.substr(0, n) : text; }

// Every caller record of NORDA.CTL (record 0 is the file's header), by name.
std::map<std::string, DoorSettings> DoorCallers(const std::string& root, const std::string& homeDir) {
  // A missing NORDA.CTL gives an empty map, so PrintUsers still lists the host's users, each with
  // a dash in the door columns.
  std::map<std::string, DoorSettings> callers;
  std::optional<Bytes> ctl = ReadBytes(HostPath(root, homeDir + "\\NORDA.CTL"));
  if (!ctl) return callers;
  // The bound asks for a whole record, so a partial one at the end is ignored: 700 bytes hold
  // three records of 220, and r takes the values 1 and 2.
  for (std::size_t r = 1; (r + 1) * kSettingsRecordSize <= ctl->size(); ++r) {
    DoorSettings s = DecodeSettings(RecordBytes(*ctl, kSettingsRecordSize, r));
    // emplace keeps the first record of a name; a later duplicate is dropped. Names are taken as
    // stored, so a lookup by upper-cased name relies on the file holding them that way.
    if (!s.name.empty()) callers.emplace(s.name, s);
  }
  return callers;
}

std::string DoorColumns(const DoorSettings* s) {
  if (s == nullptr) return "      -";
  char line[96];
  std::snprintf(line, sizeof line, "%7u %-11s %7u %7u%s", s->callCount, LastCallText(s->lastCall).c_str(),
                s->kbDownloaded, s->messagesUploaded, s->online ? " online" : "");
  return line;
}

// What kinds of text files a board's GTMSGS folder holds: mes, msg, both or none.
std::string TextKinds(const std::string& root, const std::string& folder) {
  bool packed = false, perMessage = false;
  // A folder that cannot be opened leaves both flags false and reads as "none", the same as one
  // without matching files.
  if (DIR* d = opendir(HostPath(root, folder + "\\GTMSGS").c_str())) {
    while (dirent* e = readdir(d)) {
      const std::string name = UpperAscii(e->d_name);
      // The name must be longer than the four characters compared, so a file called just ".MSG" is
      // not counted.
      const std::string ext = name.size() > 4 ? name.substr(name.size() - 4) : "";
      packed |= ext == ".MES";
      perMessage |= ext == ".MSG";
    }
    closedir(d);
  }
  if (packed && perMessage) return "both";
  return packed ? "mes" : perMessage ? "msg" : "none";
}

// Members and pending members of USER_MSG.CTL ("-" when the board has none).
std::string MemberColumns(const std::string& root, const std::string& folder) {
  std::optional<Bytes> ctl = ReadBytes(HostPath(root, folder + "\\USER_MSG.CTL"));
  if (!ctl) return "      -       -";
  unsigned members = 0, pending = 0;
  for (std::size_t r = 1; (r + 1) * kUserMsgRecordSize <= ctl->size(); ++r) {
    const BoardMember m = DecodeMember(RecordBytes(*ctl, kUserMsgRecordSize, r));
    // Free records and those with hash 0 are no members. A pending member counts in both columns,
    // so pending never exceeds members.
    if (m.free != 0 || m.hash == 0) continue;
    ++members;
    pending += m.pending != 0;
  }
  char line[32];
  std::snprintf(line, sizeof line, "%7u %7u", members, pending);
  return line;
}

std::string BoardColumns(const std::string& root, const std::string& folder) {
  std::optional<Bytes> ctl = ReadBytes(HostPath(root, folder + "\\MESSAGE.CTL"));
  // At least the control record must be there: it supplies the base number below, and without it
  // records - 1 would wrap around.
  if (!ctl || ctl->size() < kMessageRecordSize) return "no board";
  const std::size_t records = ctl->size() / kMessageRecordSize;
  unsigned live = 0;
  for (std::size_t r = 1; r < records; ++r) live += Get8(*ctl, r * kMessageRecordSize + kMsgStatus) == 0;
  const unsigned base = Get16(*ctl, kMsgNumber);
  char line[64];
  // The highest number is the base plus the count of message records. With base 100 and 3 records,
  // the messages are 101 and 102, and 3 + 100 - 1 gives 102. A board with only its control record
  // shows the base itself.
  std::snprintf(line, sizeof line, "%-5s %8zu %7u %7zu ", TextKinds(root, folder).c_str(), records - 1, live,
                records + base - 1);
  return line + MemberColumns(root, folder);
}

}  // namespace

bool PrintUsers(const std::string& root, std::ostream& out) {
  const std::string home = ReadGtConfig(root).homeDir;
  std::optional<Bytes> users = ReadBytes(HostPath(root, home + "\\USER.CTL"));
  if (!users) {
    out << "no " << home << "\\USER.CTL\n";
    return false;
  }
  std::map<std::string, DoorSettings> door = DoorCallers(root, home);
  out << "    rec name                           lvl info                    dl kb dl files   calls last call"
         "   kb down msgs up\n";
  for (std::size_t r = 1; (r + 1) * kUserRecordSize <= users->size(); ++r) {
    const HostUser u = DecodeUser(RecordBytes(*users, kUserRecordSize, r));
    if (u.name.empty()) continue;
    // The host's name field is 31 bytes wide, so the name is cut to the door's key width before
    // the lookup; otherwise a longer name would miss its record.
    const auto settings = door.find(Cut(UpperAscii(u.name), kUserKeyWidth));
    char line[128];
    std::snprintf(line, sizeof line, "%7zu %-30s %c   %-20s %8u %8u ", r, Visible(u.name).c_str(), u.level,
                  Visible(Cut(u.info, 20)).c_str(), u.downloadKb, u.downloadFiles);
    out << line << DoorColumns(settings == door.end() ? nullptr : &settings->second) << "\n";
    // Erased only after the line is printed, because DoorColumns reads through a pointer into the
    // map. What remains after the loop are the callers without a host user. A second user with the
    // same cut name finds nothing and gets the dash.
    if (settings != door.end()) door.erase(settings);
  }
  // These come out sorted by name, the map's order, not in the order of their records.
  for (const auto& [name, settings] : door) {
    char line[128];
    // The blank 30-wide field brings this prefix to 82 characters, the same as a user's line, so
    // that the door columns line up.
    std::snprintf(line, sizeof line, "      - %-30s no host user %30s", Visible(name).c_str(), "");
    out << line << DoorColumns(&settings) << "\n";
  }
  return true;
}

bool PrintBoards(const std::string& root, std::ostream& out) {
  const std::vector<ConferenceLine> conferences = ReadConferences(root);
  if (conferences.empty()) {
    out << "no conference lines in " << kGtPath << "\\NORDA.CNF\n";
    return false;
  }
  out << "conf name       net folder                     texts messages    live    high members pending\n";
  for (const ConferenceLine& c : conferences) {
    char line[96];
    std::snprintf(line, sizeof line, "%4u %-10s %-3s %-26s ", c.number, Visible(c.name).c_str(), c.net.c_str(),
                  Visible(c.folder).c_str());
    out << line << BoardColumns(root, c.folder) << "\n";
  }
  return true;
}

}  // namespace gthost

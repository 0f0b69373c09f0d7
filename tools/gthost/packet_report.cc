// Listing a QWK or reply packet from its own files.
#include "tools/gthost/packet_report.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <optional>
#include <vector>

#include "tools/gthost/host_files.h"
#include "tools/gthost/name_hash.h"
#include "tools/gthost/reports.h"

namespace gthost {

namespace {

constexpr std::size_t kBlock = 128;

struct QwkHeader {
  char status = ' ';
  std::string number, date, time, to, from, subject, reference;
  unsigned blocks = 0;
  unsigned conference = 0;
};

// Only blanks are removed, not tabs or NULs; a field of nothing but blanks gives an empty string.
std::string Trimmed(const std::string& s) {
  const std::size_t first = s.find_first_not_of(' ');
  if (first == std::string::npos) return "";
  return s.substr(first, s.find_last_not_of(' ') - first + 1);
}

// A number field: digits with blanks around them; anything else is none.
std::optional<unsigned> FieldNumber(const std::string& field) {
  const std::string t = Trimmed(field);
  // Nine digits at most keep the value below 2^32, so the conversion cannot overflow.
  if (t.empty() || t.size() > 9 || !std::all_of(t.begin(), t.end(), [](char c) { return c >= '0' && c <= '9'; }))
    return std::nullopt;
  return static_cast<unsigned>(std::strtoul(t.c_str(), nullptr, 10));
}

// The header at `at`, or none when its block count does not hold.
std::optional<QwkHeader> ReadHeader(const std::string& file, std::size_t at, bool reply) {
  // The caller must make sure that a full block is left at this offset, since the fixed offsets
  // below rely on it.
  const std::string b = file.substr(at, kBlock);
  std::optional<unsigned> blocks = FieldNumber(b.substr(116, 6));
  // The block count includes the header itself, so 0 is invalid and 1 is a message without text. A
  // count of 3 at offset 128 needs a file of at least 512 bytes.
  if (!blocks || *blocks == 0 || at + *blocks * kBlock > file.size()) return std::nullopt;
  QwkHeader h;
  h.status = b[0];
  h.number = Trimmed(b.substr(1, 7));
  h.date = b.substr(8, 8);
  h.time = b.substr(16, 5);
  h.to = Trimmed(b.substr(21, 25));
  h.from = Trimmed(b.substr(46, 25));
  h.subject = Trimmed(b.substr(71, 25));
  h.reference = Trimmed(b.substr(108, 8));
  h.blocks = *blocks;
  if (reply) {
    // In a reply packet, the field that otherwise holds the message number carries the conference
    // number.
    std::optional<unsigned> conference = FieldNumber(b.substr(1, 7));
    if (!conference) return std::nullopt;
    h.conference = *conference;
  } else {
    // Low byte first: 2Ch 01h is conference 300. The casts keep bytes of 80h and above from being
    // sign-extended where char is signed.
    h.conference = static_cast<unsigned char>(b[123]) | static_cast<unsigned>(static_cast<unsigned char>(b[124])) << 8;
  }
  return h;
}

// Runs a program without a shell, its output discarded; true when it ends with 0.
bool RunQuietly(const std::vector<std::string>& args) {
  const pid_t pid = fork();
  if (pid < 0) return false;
  if (pid == 0) {
    const int null = open("/dev/null", O_RDWR);
    dup2(null, 0);
    dup2(null, 1);
    dup2(null, 2);
    std::vector<char*> argv;
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    // execvp finds the end of the arguments by this null pointer.
    argv.push_back(nullptr);
    execvp(argv[0], argv.data());
    // Reached only when execvp fails. _exit leaves out the exit handlers and stream buffers copied
    // from the parent, which would otherwise run or be flushed twice.
    _exit(127);
  }
  int status = 0;
  // A signal can interrupt the wait before the child has ended, so it is taken up again.
  while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// The files of the packet by upper-cased name.
struct PacketFiles {
  // The map keeps the names sorted, so the file list comes out in the same order whatever order
  // the folder gives.
  std::map<std::string, std::string> bytes;
  const std::string* Find(const std::string& upperName) const {
    auto it = bytes.find(upperName);
    return it == bytes.end() ? nullptr : &it->second;
  }
};

// Subfolders are not entered. Of names that differ only in case, the one read last remains.
PacketFiles ReadFolder(const std::string& folder) {
  PacketFiles files;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    if (!entry.is_regular_file()) continue;
    std::optional<Bytes> b = ReadBytes(entry.path().string());
    if (b) files.bytes[UpperAscii(entry.path().filename().string())] = std::string(b->begin(), b->end());
  }
  return files;
}

// Unpacks a zip into a fresh temporary folder (names without their paths,
// so nothing lands outside it) and reads it.
std::optional<PacketFiles> UnpackZip(const std::string& archive) {
  const char* tmp = std::getenv("TMPDIR");
  std::string folder = std::string(tmp && *tmp ? tmp : "/tmp") + "/gthost_packet_XXXXXX";
  // mkdtemp replaces the X characters in place, so folder holds the real name from here on.
  if (!mkdtemp(folder.data())) return std::nullopt;
  // With -o unzip overwrites without asking, which matters because its input is /dev/null; -j
  // drops the stored paths.
  const bool unpacked = RunQuietly({"unzip", "-qq", "-o", "-j", archive, "-d", folder});
  std::optional<PacketFiles> files;
  // The contents are read into memory before the folder is removed below.
  if (unpacked) files = ReadFolder(folder);
  std::error_code ignored;
  // The overload with an error code does not throw, so a failed removal does not lose the files
  // already read.
  std::filesystem::remove_all(folder, ignored);
  return files;
}

// Conference names of CONTROL.DAT by number.
std::map<unsigned, std::string> ConferenceNames(const std::vector<std::string>& control) {
  std::map<unsigned, std::string> names;
  if (control.size() < 11) return names;
  const unsigned count = static_cast<unsigned>(std::atoi(control[10].c_str())) + 1;
  for (unsigned i = 0; i < count && 12 + 2 * i < control.size(); ++i)
    names[static_cast<unsigned>(std::atoi(control[11 + 2 * i].c_str()))] = Trimmed(control[12 + 2 * i]);
  return names;
}

std::string Counted(std::size_t n, const std::string& what) {
  return std::to_string(n) + " " + what + (n == 1 ? "" : "s");
}

void PrintHeaderLine(const QwkHeader& h, bool reply, std::ostream& out) {
  out << "  ";
  if (!reply) out << "#" << h.number << " ";
  out << "[" << Visible(std::string(1, h.status)) << "] " << Visible(h.date) << " " << Visible(h.time) << " "
      << Visible(h.from) << " -> " << Visible(h.to) << ": " << Visible(h.subject);
  if (!h.reference.empty() && h.reference != "0") out << " (reference " << Visible(h.reference) << ")";
  out << "\n";
}

}  // namespace

// A packet that cannot be opened or has no message file gives a line in the output and false. A
// broken message does not: the listing stops there, the rest is reported by size, and the result
// is true.
bool PrintPacket(const std::string& packet, const PacketView& view, std::ostream& out) {
  struct stat st;
  if (stat(packet.c_str(), &st) != 0) {
    out << "no packet " << packet << "\n";
    return false;
  }
  std::optional<PacketFiles> files = S_ISDIR(st.st_mode) ? ReadFolder(packet) : UnpackZip(packet);
  if (!files) {
    out << "cannot unpack " << packet << " with unzip (not a zip archive?)\n";
    return false;
  }
  const std::string* dat = files->Find("MESSAGES.DAT");
  std::string replyName;
  if (!dat) {
    // Looked for only when MESSAGES.DAT is absent. With several .MSG files, the last in name order
    // is used. dat points into the map, so files must stay unchanged while it is in use.
    for (const auto& [name, bytes] : files->bytes)
      if (name.size() > 4 && name.compare(name.size() - 4, 4, ".MSG") == 0) replyName = name, dat = &bytes;
  }
  if (!dat) {
    out << packet << " holds no MESSAGES.DAT and no reply .MSG file\n";
    return false;
  }
  const bool reply = !replyName.empty();
  out << "packet: " << packet << (reply ? " (reply packet, " + replyName + ")" : " (QWK packet)") << "\n";
  out << "files:";
  for (const auto& [name, bytes] : files->bytes) out << " " << name;
  out << "\n";

  std::map<unsigned, std::string> names;
  if (reply) {
    out << "bbs id: " << Visible(Trimmed(dat->substr(0, std::min<std::size_t>(8, dat->size())))) << "\n";
  } else if (const std::string* control = files->Find("CONTROL.DAT")) {
    const std::vector<std::string> lines = SplitLines(Bytes(control->begin(), control->end()));
    // Takes what follows the comma, so "1234,MYBBS" gives MYBBS. Without a comma, find returns
    // npos, npos + 1 wraps to 0, and the whole line is shown.
    if (lines.size() > 4)
      out << "bbs: " << Visible(lines[0]) << ", BBS ID " << Visible(lines[4].substr(lines[4].find(',') + 1)) << "\n";
    if (lines.size() > 6) out << "caller: " << Visible(lines[6]) << "\n";
    names = ConferenceNames(lines);
  }

  std::map<unsigned, std::vector<QwkHeader>> byConference;
  // The first block is not a message, so reading starts at 128.
  std::size_t at = kBlock, messages = 0;
  while (at + kBlock <= dat->size()) {
    std::optional<QwkHeader> h = ReadHeader(*dat, at, reply);
    // Without a valid block count there is no way to tell where the next header starts, so the
    // reading ends.
    if (!h) break;
    byConference[h->conference].push_back(*h);
    ++messages;
    // ReadHeader refuses a count of 0, so this always moves forward.
    at += h->blocks * kBlock;
  }
  for (const auto& [conference, headers] : byConference) {
    out << "conference " << conference;
    if (names.count(conference)) out << " " << Visible(names[conference]);
    out << ": " << Counted(headers.size(), "message") << "\n";
    // The limit cuts only the printed lines; the counts include every message read.
    for (std::size_t i = 0; i < headers.size() && i < view.firstPerConference; ++i)
      PrintHeaderLine(headers[i], reply, out);
  }
  out << "total: " << Counted(messages, "message") << " in " << Counted(byConference.size(), "conference") << "\n";
  if (at < dat->size()) {
    const std::string rest = dat->substr(at);
    const std::string* netflags = files->Find("NETFLAGS.DAT");
    out << "after the last message: " << rest.size() << " bytes";
    // The match is by size alone, not by content, and is tried before the test for whole blocks.
    if (netflags && rest.size() == netflags->size()) out << " (the net-status blocks)";
    else if (rest.size() % kBlock != 0) out << " (not whole blocks)";
    else out << " that are no message";
    out << "\n";
  }
  return true;
}

}  // namespace gthost

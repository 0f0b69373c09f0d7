// Command line of gthost, the host stand-in: make, dropfile, user, member,
// users, boards, board, caller, pid, settings, call, packet, env, hash. See
// README.md beside this file.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <stdexcept>
#include <string>
#include <vector>

#include "tools/gthost/board_writer.h"
#include "tools/gthost/call.h"
#include "tools/gthost/host_config.h"
#include "tools/gthost/host_files.h"
#include "tools/gthost/host_lists.h"
#include "tools/gthost/host_users.h"
#include "tools/gthost/reports.h"
#include "tools/gthost/name_hash.h"
#include "tools/gthost/packet_report.h"
#include "tools/gthost/sample_install.h"

namespace {

using gthost::DropFileOptions;

// Each command's usage lines and what it does, for the usage text and for
// `gthost COMMAND --help`.
struct CommandHelp {
  // Matched exactly and case-sensitively by FindCommand. A name listed here also needs its own
  // branch in Run, or the command ends in the "no handler" usage error.
  const char* name;
  // Printed as it stands, so the text carries its own indentation and a closing newline. The
  // literal words "[caller options]" in it make Help add the caller option lines.
  const char* usage;
};

// The order here is the order of the full usage text. Run refuses a word that has no entry in this
// table before it looks at the handlers.
const CommandHelp kCommands[] = {
    {"make",
     "  gthost make DIR [--single-line] [--text both|mes|msg] [--no-tags] [--big N] [--conferences N]\n"
     "                  [--users N]\n"
     "                  [--help-file FILE] [--dosbin DIR] [--default-net ID] [--door-users N]\n"
     "                  [caller options]\n"
     "      writes a sample installation under DIR and prints the environment a door run needs\n"},
    {"dropfile",
     "  gthost dropfile DIR [--node N] [caller options]\n"
     "      writes the caller's drop file GTUSER.BBS\n"},
    {"user",
     "  gthost user DIR add NAME LEVEL [--info TEXT] [--credits N]\n"
     "      adds a host user to USER.CTL and USER.IDX\n"},
    {"member",
     "  gthost member DIR NAME CONF|FOLDER|NAME [--lastread N] [--pending]\n"
     "      makes a user a member of a board, as the host does when a caller joins\n"},
    {"users",
     "  gthost users DIR\n"
     "      lists the host's users with their download counters and the door's (NORDA.CTL)\n"},
    {"boards",
     "  gthost boards DIR\n"
     "      lists the conferences of NORDA.CNF with their boards' messages and members\n"},
    {"board",
     "  gthost board DIR CONF|FOLDER|NAME [--text auto|mes|msg|none] [--range FIRST-LAST] [--bytes]\n"
     "      prints a board's headers and texts\n"},
    {"caller",
     "  gthost caller DIR NAME\n"
     "      prints a user's USER.CTL fields and membership of every conference\n"},
    {"pid",
     "  gthost pid DIR NODE\n"
     "      prints a node's PID_FILE.BBS record\n"},
    {"settings",
     "  gthost settings DIR NAME|#RECORD\n"
     "      prints a caller's NORDA.CTL record (#0: the header)\n"},
    {"call",
     "  gthost call DIR [--node N] [--tcp PORT [--listen ADDRESS] [--raw]] [--door PATH] [--no-dropfile]\n"
     "                  [--hangup-at-eof]\n"
     "                  [--console FILE] [caller options] [-- door arguments]\n"
     "      runs one call of the door, its line on this terminal (Ctrl-] hangs up) or a TCP caller;\n"
     "      tells the door's exit code and its new log lines at the end\n"},
    {"packet",
     "  gthost packet FILE|FOLDER [--first N]\n"
     "      lists a QWK or reply packet\n"},
    {"env",
     "  gthost env DIR\n"
     "      prints the environment of a door run again\n"},
    {"hash",
     "  gthost hash NAME\n"
     "      prints the host's name hash of NAME\n"},
};

const char* const kCallerOptions =
    "caller options: --name NAME --speed LOCAL|PORT[,CONNECT] --flags WORD --ansi --no-ansi\n"
    "                --time MINUTES[,LIMIT] --start H:MM --timebank R100,RFILE,DREPLY,DDOWN,DCEIL,XCEIL\n"
    "                --prefix XX\n";

// Joins the entries without separators, which is why each usage string has to end in a newline.
std::string UsageText() {
  std::string text = "usage:\n";
  for (const CommandHelp& c : kCommands) text += c.usage;
  return text + kCallerOptions;
}

const CommandHelp* FindCommand(const std::string& name) {
  for (const CommandHelp& c : kCommands)
    if (name == c.name) return &c;
  // Run turns this null into a usage error for a command word, while Help takes it as a request
  // for the whole usage.
  return nullptr;
}

// For mistakes on the command line: exits with 2 and the usage on standard error, whereas
// exceptions reach main and exit with 1. Since it does not return, callers such as Take and Number
// go straight on to use the value they have just checked.
[[noreturn]] void Usage(const std::string& why) {
  std::fprintf(stderr, "gthost: %s\n%s", why.c_str(), UsageText().c_str());
  std::exit(2);
}

bool IsHelpFlag(const std::string& word) { return word == "--help" || word == "-h"; }

// Asked for on standard output: the whole usage, or one command's.
int Help(const CommandHelp* command) {
  if (command == nullptr) {
    std::cout << UsageText();
    return 0;
  }
  std::cout << "usage:\n" << command->usage;
  // The usage string itself decides this, so a new command that accepts caller options needs no
  // change here.
  if (std::strstr(command->usage, "[caller options]") != nullptr) std::cout << kCallerOptions;
  return 0;
}

// A cursor over the words after the program name. The handlers share one Args by reference, so
// whatever one function takes is gone for the next.
struct Args {
  std::vector<std::string> items;
  std::size_t at = 0;
  bool More() const { return at < items.size(); }
  // Has no bounds check: call it only after More() has returned true.
  const std::string& Peek() const { return items[at]; }
  // Returns the next word and steps past it. `what` serves only the error text, such as "missing
  // NAME" when the words have run out.
  std::string Take(const std::string& what) {
    if (!More()) Usage("missing " + what);
    return items[at++];
  }
};

// Reads a whole word as a decimal number, or ends the program through Usage; `what` names the
// option or argument in the message.
unsigned Number(const std::string& text, const std::string& what) {
  char* end = nullptr;
  const unsigned long v = std::strtoul(text.c_str(), &end, 10);
  // For "12x" strtoul stops at the x, so *end is not 0. An empty word leaves end on the
  // terminating NUL and would pass as 0, hence the separate test for it.
  if (text.empty() || *end != 0) Usage("not a number for " + what + ": " + text);
  return static_cast<unsigned>(v);
}

// Splits at commas and passes each piece to Number, so an empty piece, as in "60,,90" or "60,", is
// a usage error. The result has at least one element, which lets --time read t[0] without a check.
std::vector<unsigned> Numbers(const std::string& text, const std::string& what) {
  std::vector<unsigned> out;
  std::string cur;
  // The added comma closes the last number through the same branch as the others: "60,90" becomes
  // "60,90," and yields 60 and 90.
  for (char c : text + ",") {
    if (c == ',') {
      out.push_back(Number(cur, what));
      cur.clear();
    } else {
      cur += c;
    }
  }
  return out;
}

// Takes one caller option when the next argument is one; false otherwise.
bool CallerOption(Args& a, DropFileOptions& d) {
  // Peeks first, so that a word which is no caller option stays in place for the command's own
  // option chain. The caller must have checked More().
  const std::string opt = a.Peek();
  if (opt == "--name") {
    ++a.at;
    d.name = a.Take("name");
  } else if (opt == "--speed") {
    ++a.at;
    d.speed = a.Take("speed");
  } else if (opt == "--flags") {
    ++a.at;
    d.flags = a.Take("flags");
  } else if (opt == "--ansi" || opt == "--no-ansi") {
    ++a.at;
    d.ansi = opt == "--ansi";
  } else if (opt == "--time") {
    ++a.at;
    const std::vector<unsigned> t = Numbers(a.Take("time"), "--time");
    d.minutes = t[0];
    // A single number sets both values: "--time 45" gives 45 minutes and a limit of 45, not the
    // default limit, while "--time 45,90" gives 45 and 90.
    d.limit = t.size() > 1 ? t[1] : t[0];
  } else if (opt == "--start") {
    ++a.at;
    d.start = a.Take("start");
  } else if (opt == "--timebank") {
    ++a.at;
    const std::vector<unsigned> t = Numbers(a.Take("timebank"), "--timebank");
    if (t.size() != 6) Usage("--timebank takes six numbers");
    // Appends to the flags word, so order matters: "--flags SY --timebank ..." gives SY followed
    // by the item, but a later --flags replaces the whole word, item included.
    d.flags += gthost::TimeBankItem(t[0], t[1], t[2], t[3], t[4], t[5]);
  } else if (opt == "--prefix") {
    ++a.at;
    d.prefix = a.Take("prefix");
  } else {
    return false;
  }
  return true;
}

// Parses every option before MakeSample runs, so a mistyped option ends the program with nothing
// written.
int Make(Args& a) {
  const std::string dir = a.Take("DIR");
  gthost::MakeOptions o;
  while (a.More()) {
    if (CallerOption(a, o.drop)) continue;
    const std::string opt = a.Take("option");
    if (opt == "--single-line") o.singleLine = true;
    else if (opt == "--no-tags") o.tagList = false;
    else if (opt == "--big") o.boards.bigBoardMessages = Number(a.Take("count"), "--big");
    else if (opt == "--conferences") o.boards.conferences = Number(a.Take("count"), "--conferences");
    else if (opt == "--users") o.users = Number(a.Take("count"), "--users");
    else if (opt == "--help-file") o.helpFile = a.Take("file");
    else if (opt == "--dosbin") o.dosbinDir = a.Take("folder");
    else if (opt == "--default-net") o.defaultNet = a.Take("network id");
    else if (opt == "--door-users") o.doorUsers = Number(a.Take("count"), "--door-users");
    else if (opt == "--text") {
      // The packed form holds ten messages to a file (messages 11 to 20 are in 00002.MES); the
      // other form has one .MSG file per message.
      const std::string t = a.Take("text mode");
      if (t == "both") o.textMode = gthost::TextMode::Both;
      else if (t == "mes") o.textMode = gthost::TextMode::Packed;
      else if (t == "msg") o.textMode = gthost::TextMode::PerMessage;
      else Usage("--text takes both, mes or msg");
    } else Usage("unknown option " + opt);
  }
  gthost::MakeSample(dir, o);
  std::cout << gthost::ExportLines(dir);
  return 0;
}

int DropFile(Args& a) {
  const std::string dir = a.Take("DIR");
  DropFileOptions d;
  unsigned node = 0;
  while (a.More()) {
    if (CallerOption(a, d)) continue;
    const std::string opt = a.Take("option");
    if (opt == "--node") node = Number(a.Take("node"), "--node");
    else Usage("unknown option " + opt);
  }
  // PrepareNodeFolder runs while the arguments are evaluated, so the node's folder is ready before
  // the drop file goes into it. Node 0, the default, stands for the configured node.
  gthost::WriteDropFile(gthost::AbsolutePath(dir), gthost::PrepareNodeFolder(gthost::AbsolutePath(dir), node), d);
  return 0;
}

int User(Args& a) {
  const std::string dir = gthost::AbsolutePath(a.Take("DIR"));
  // The word "add" comes after DIR and is the one action accepted here.
  if (a.Take("add") != "add") Usage("user takes: add NAME LEVEL");
  gthost::HostUser u;
  u.name = gthost::UpperAscii(a.Take("NAME"));
  const std::string level = a.Take("LEVEL");
  // Besides refusing longer words, this rules out an empty one, so level[0] below is the level
  // itself.
  if (level.size() != 1) Usage("LEVEL is one character");
  u.level = level[0];
  while (a.More()) {
    const std::string opt = a.Take("option");
    if (opt == "--info") u.info = a.Take("info");
    else if (opt == "--credits") u.credits = Number(a.Take("credits"), "--credits");
    else Usage("unknown option " + opt);
  }
  // The user files are looked for in the home folder that the host's configuration names, which
  // need not be C:\GT: a multi-line sample keeps them in C:\GT\LINES.
  const unsigned record = gthost::AddUser(dir, gthost::ReadGtConfig(dir).homeDir, u);
  std::cout << "record: " << record << "\n";
  return 0;
}

// Looks up both the user and the board before AddMember writes, so an unknown name or conference
// changes no file. These failures are thrown rather than passed to Usage: the command line was
// well formed, and main reports them with exit code 1.
int Member(Args& a) {
  const std::string dir = gthost::AbsolutePath(a.Take("DIR"));
  const std::string name = gthost::UpperAscii(a.Take("NAME"));
  const std::string board = a.Take("board");
  unsigned lastRead = 0;
  bool pending = false;
  while (a.More()) {
    const std::string opt = a.Take("option");
    if (opt == "--lastread") lastRead = Number(a.Take("number"), "--lastread");
    else if (opt == "--pending") pending = true;
    else Usage("unknown option " + opt);
  }
  std::optional<gthost::FoundUser> user = gthost::FindHostUser(dir, gthost::ReadGtConfig(dir).homeDir, name);
  if (!user) throw std::runtime_error("no user " + name);
  std::optional<std::string> folder = gthost::BoardFolderOf(dir, board);
  if (!folder) throw std::runtime_error("no conference " + board);
  // For a user who is already a member the existing record is updated and its number comes back,
  // so repeating the command adds no second record.
  const unsigned record = gthost::AddMember(dir, *folder, name, user->user.number, lastRead, pending);
  std::cout << "record: " << record << "\n";
  return 0;
}

int Board(Args& a) {
  const std::string dir = gthost::AbsolutePath(a.Take("DIR"));
  const std::string board = a.Take("board");
  gthost::BoardView v;
  while (a.More()) {
    const std::string opt = a.Take("option");
    if (opt == "--text") {
      const std::string t = a.Take("text view");
      if (t == "auto") v.text = gthost::TextView::Auto;
      else if (t == "mes") v.text = gthost::TextView::Packed;
      else if (t == "msg") v.text = gthost::TextView::PerMessage;
      else if (t == "none") v.text = gthost::TextView::None;
      else Usage("--text takes auto, mes, msg or none");
    } else if (opt == "--bytes") {
      v.headerBytes = true;
    } else if (opt == "--range") {
      const std::string r = a.Take("range");
      // Splits at the first dash: "11-20" gives 11 and 20. Both ends are required, because "11-"
      // or "-20" hands Number an empty string, which is a usage error.
      const std::size_t dash = r.find('-');
      if (dash == std::string::npos) Usage("--range takes FIRST-LAST");
      v.first = Number(r.substr(0, dash), "--range");
      v.last = Number(r.substr(dash + 1), "--range");
    } else Usage("unknown option " + opt);
  }
  return gthost::PrintBoard(dir, board, v, std::cout) ? 0 : 1;
}

int Call(Args& a) {
  const std::string dir = a.Take("DIR");
  gthost::CallOptions o;
  while (a.More()) {
    // CallerOption leaves "--" alone, so the separator reaches the test below.
    if (CallerOption(a, o.drop)) continue;
    const std::string opt = a.Take("option");
    // Everything after "--" goes to the door unread, even words that look like options of gthost.
    // Without any, doorArgs stays empty and the door gets its default arguments.
    if (opt == "--") {
      while (a.More()) o.doorArgs.push_back(a.Take("argument"));
    } else if (opt == "--node") o.node = Number(a.Take("node"), "--node");
    else if (opt == "--tcp") o.tcpPort = static_cast<int>(Number(a.Take("port"), "--tcp"));
    else if (opt == "--listen") o.listenAddress = a.Take("address");
    else if (opt == "--raw") o.rawTcp = true;
    else if (opt == "--door") o.door = a.Take("door");
    else if (opt == "--no-dropfile") o.writeDropFile = false;
    else if (opt == "--hangup-at-eof") o.hangupAtEof = true;
    else if (opt == "--console") o.consoleOut = a.Take("file");
    else Usage("unknown option " + opt);
  }
  // The door's own exit code becomes that of gthost, so a 1 or 2 from this command may come from
  // the door as well as from gthost itself.
  return gthost::RunCall(dir, o);
}

// True when the command's own arguments (those before a "--") ask for its help.
bool AsksForHelp(const Args& a) {
  // Looks at option values too, so "call DIR --name X --help" prints the help and runs nothing.
  // Stopping at "--" lets "call DIR -- --help" pass the word on to the door.
  for (std::size_t i = a.at; i < a.items.size() && a.items[i] != "--"; ++i)
    if (IsHelpFlag(a.items[i])) return true;
  return false;
}

int Run(Args& a) {
  if (a.More() && (IsHelpFlag(a.Peek()) || a.Peek() == "help")) {
    ++a.at;
    // "help boards" shows that one command; "help" alone, or with an unknown word, shows the whole
    // usage and still exits with 0.
    return Help(a.More() ? FindCommand(a.Peek()) : nullptr);
  }
  const std::string command = a.Take("command");
  // Comes before the help test, so "bogus --help" is an error with exit code 2 and not a help
  // text.
  if (FindCommand(command) == nullptr) Usage("unknown command " + command);
  if (AsksForHelp(a)) return Help(FindCommand(command));
  if (command == "make") return Make(a);
  if (command == "dropfile") return DropFile(a);
  if (command == "user") return User(a);
  if (command == "member") return Member(a);
  if (command == "board") return Board(a);
  if (command == "call") return Call(a);
  if (command == "users") return gthost::PrintUsers(gthost::AbsolutePath(a.Take("DIR")), std::cout) ? 0 : 1;
  if (command == "boards") return gthost::PrintBoards(gthost::AbsolutePath(a.Take("DIR")), std::cout) ? 0 : 1;
  if (command == "caller") {
    // DIR is taken in a statement of its own because C++ does not fix the order in which function
    // arguments are evaluated; two Take calls in one argument list could swap DIR and NAME.
    const std::string dir = gthost::AbsolutePath(a.Take("DIR"));
    return gthost::PrintCaller(dir, a.Take("NAME"), std::cout) ? 0 : 1;
  }
  if (command == "pid") {
    const std::string dir = gthost::AbsolutePath(a.Take("DIR"));
    return gthost::PrintPid(dir, Number(a.Take("NODE"), "NODE"), std::cout) ? 0 : 1;
  }
  if (command == "settings") {
    const std::string dir = gthost::AbsolutePath(a.Take("DIR"));
    return gthost::PrintSettings(dir, a.Take("NAME"), std::cout) ? 0 : 1;
  }
  if (command == "packet") {
    const std::string packet = a.Take("FILE");
    gthost::PacketView v;
    while (a.More()) {
      const std::string opt = a.Take("option");
      if (opt == "--first") v.firstPerConference = Number(a.Take("count"), "--first");
      else Usage("unknown option " + opt);
    }
    return gthost::PrintPacket(packet, v, std::cout) ? 0 : 1;
  }
  if (command == "env") {
    std::cout << gthost::ExportLines(a.Take("DIR"));
    return 0;
  }
  if (command == "hash") {
    const std::string name = a.Take("NAME");
    std::cout << gthost::HostNameHash(name) << "\n";
    return 0;
  }
  // Reached when a name is in kCommands but has no branch above. Usage does not return, so the
  // function needs no return value here.
  Usage("no handler for the command " + command);
}

}  // namespace

int main(int argc, char** argv) {
  Args a;
  for (int i = 1; i < argc; ++i) a.items.push_back(argv[i]);
  try {
    return Run(a);
  } catch (const std::exception& e) {
    // Handles failures thrown while a command runs: one line on standard error without the usage
    // text, and exit code 1.
    std::fprintf(stderr, "gthost: %s\n", e.what());
    return 1;
  }
}

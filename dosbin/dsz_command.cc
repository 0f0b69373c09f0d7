// Reading the protocol driver's command line into a DszCommand.
#include "dosbin/dsz_command.h"

#include <cctype>
#include <cstdlib>

namespace {

std::string Lower(std::string word) {
  for (char& c : word) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return word;
}

// Takes one whole non-negative decimal argument and moves at past it only on success. An empty
// argument is refused first, because strtol would read it as 0 with nothing left over; "12a" fails
// on the rest.
bool ReadNumber(const std::vector<std::string>& args, size_t& at, long& value) {
  if (at >= args.size() || args[at].empty()) return false;
  char* end = nullptr;
  value = strtol(args[at].c_str(), &end, 10);
  if (*end != '\0' || value < 0) return false;
  ++at;
  return true;
}

// The next argument is the word (in any case).
bool ReadWord(const std::vector<std::string>& args, size_t& at, const char* word) {
  if (at >= args.size() || Lower(args[at]) != word) return false;
  ++at;
  return true;
}

// "port N sp S es 0 C ha bo|sl", in the door's order.
bool ParseSettings(const std::vector<std::string>& args, size_t& at, DszCommand& command,
                   std::string& error) {
  long value = 0;
  // Each reader steps at forward, so the left-to-right order of these tests is the order the words
  // must have. The range test comes last because value is set only by then.
  if (!ReadWord(args, at, "port") || !ReadNumber(args, at, value) || value < 1 || value > 4) {
    error = "port 1 to 4 must come first";
    return false;
  }
  command.Port = static_cast<int>(value);
  if (!ReadWord(args, at, "sp") || !ReadNumber(args, at, command.Speed)) {
    error = "bad speed";
    return false;
  }
  // value is reused for the fixed 0 after "es"; the number behind it is the one kept.
  if (!ReadWord(args, at, "es") || !ReadNumber(args, at, value) || value != 0 ||
      !ReadNumber(args, at, command.ConnectSpeed)) {
    error = "bad estimate";
    return false;
  }
  if (!ReadWord(args, at, "ha") || at >= args.size() ||
      (Lower(args[at]) != "bo" && Lower(args[at]) != "sl")) {
    error = "handshake must be bo or sl";
    return false;
  }
  // Kept in lower case, since the line code compares it with "bo" exactly.
  command.Handshake = Lower(args[at++]);
  return true;
}

// The one option each transfer word may have: sx -k, sb/rb -g, sz/rz -m.
std::string OptionFor(const std::string& transfer) {
  if (transfer == "sx") return "-k";
  if (transfer == "sb" || transfer == "rb") return "-g";
  if (transfer == "sz" || transfer == "rz") return "-m";
  // rx and rc take no option. The caller passes on only options of two or more characters, so none
  // can match this empty string.
  return "";
}

// The transfer word and what follows it.
bool ParseTransfer(const std::vector<std::string>& args, size_t at, DszCommand& command,
                   std::string& error) {
  // The two letters carry the meaning: the first gives the direction, the second the protocol, so
  // "rc" becomes Receive and 'c'. The list is checked before either letter is used.
  static const std::vector<std::string> transfers = {"sx", "sb", "sz", "rx", "rc", "rb", "rz"};
  if (at >= args.size()) {
    error = "no transfer given";
    return false;
  }
  std::string word = Lower(args[at++]);
  bool known = false;
  for (const std::string& transfer : transfers) known = known || word == transfer;
  if (!known) {
    // at has already moved on, so at - 1 is the word as it was typed.
    error = "unknown word " + args[at - 1];
    return false;
  }
  command.Direction = word[0] == 's' ? DszDirection::Send : DszDirection::Receive;
  command.Protocol = word[1];
  // A lone "-" is not taken as an option here; it falls through to the file names and is refused
  // there.
  if (at < args.size() && args[at].size() > 1 && args[at][0] == '-') {
    std::string option = Lower(args[at]);
    if (option != OptionFor(word)) {
      error = "option " + args[at] + " not taken by " + word;
      return false;
    }
    // The option already matches the transfer word, so at most one of these three becomes true.
    command.OneK = option == "-k";
    command.Streaming = option == "-g";
    command.ZmodemOption = option == "-m";
    ++at;
  }
  command.Files.assign(args.begin() + static_cast<long>(at), args.end());
  bool batchSend = word == "sb" || word == "sz";
  // Only sb and sz take several names: "sz A B" passes, while "sx A B" fails, as does any transfer
  // with no name.
  if (command.Files.empty() || (!batchSend && command.Files.size() != 1)) {
    error = batchSend ? "no file to send" : word + " takes one file name";
    return false;
  }
  for (const std::string& file : command.Files) {
    // This also limits a command to one option: in "sz -m -k A" the "-k" lands among the files and
    // is refused.
    if (file[0] == '-') {
      error = "option " + file + " after the file names";
      return false;
    }
  }
  return true;
}

}  // namespace

bool ParseDszCommand(const std::vector<std::string>& args, DszCommand& command,
                     std::string& error) {
  size_t at = 0;
  // at carries the position from the settings to the transfer word. On failure command may be
  // partly filled, so it is of use only after true.
  return ParseSettings(args, at, command, error) && ParseTransfer(args, at, command, error);
}

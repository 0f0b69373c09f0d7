// Reading the protocol driver's command line into a DszCommand.
#include "dosbin/dsz_command.h"

#include <cctype>
#include <cstdlib>

namespace {

std::string Lower(std::string word) {
  for (char& c : word) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return word;
}

bool ReadNumber(const std::vector<std::string>& args, size_t& at, long& value) {
  if (at >= args.size() || args[at].empty()) return false;
  char* end = nullptr;
  value = strtol(args[at].c_str(), &end, 10);
  if (*end != '\0' || value < 0) return false;
  ++at;
  return true;
}

// The transfer word and what follows it.
bool ParseTransfer(const std::vector<std::string>& args, size_t at, DszCommand& command,
                   std::string& error) {
  std::string word = Lower(args[at++]);
  command.Direction = word[0] == 's' ? DszDirection::Send : DszDirection::Receive;
  command.Protocol = word[1];
  for (; at < args.size() && args[at].size() > 1 && args[at][0] == '-'; ++at) {
    std::string option = Lower(args[at]);
    if (option == "-k") {
      command.OneK = true;
    } else if (option == "-g") {
      command.Streaming = true;
    } else if (option == "-m") {
      command.ZmodemOption = true;
    } else {
      error = "unknown option " + args[at];
      return false;
    }
  }
  command.Files.assign(args.begin() + static_cast<long>(at), args.end());
  bool single = command.Protocol == 'x' || command.Protocol == 'c';
  if (command.Direction == DszDirection::Send && command.Files.empty()) {
    error = "no file to send";
    return false;
  }
  if (single && command.Files.size() != 1) {
    error = "XMODEM takes one file name";
    return false;
  }
  if (command.Direction == DszDirection::Receive && command.Files.size() > 1) {
    error = "one name to receive";
    return false;
  }
  return true;
}

}  // namespace

bool ParseDszCommand(const std::vector<std::string>& args, DszCommand& command,
                     std::string& error) {
  static const std::vector<std::string> transfers = {"sx", "sb", "sz", "rx", "rc", "rb", "rz"};
  size_t at = 0;
  while (at < args.size()) {
    std::string word = Lower(args[at++]);
    long value = 0;
    if (word == "port") {
      if (!ReadNumber(args, at, value) || value < 1 || value > 4) {
        error = "port must be 1 to 4";
        return false;
      }
      command.Port = static_cast<int>(value);
    } else if (word == "sp" || word == "speed") {
      if (!ReadNumber(args, at, command.Speed)) {
        error = "bad speed";
        return false;
      }
    } else if (word == "es" || word == "est" || word == "estimate") {
      if (!ReadNumber(args, at, value) || !ReadNumber(args, at, command.ConnectSpeed)) {
        error = "bad estimate";
        return false;
      }
    } else if (word == "ha" || word == "handshake") {
      if (at >= args.size()) {
        error = "handshake word missing";
        return false;
      }
      command.Handshake = Lower(args[at++]);
    } else {
      bool known = false;
      for (const std::string& transfer : transfers) known = known || word == transfer;
      if (!known) {
        error = "unknown word " + args[at - 1];
        return false;
      }
      if (command.Port == 0) {
        error = "no port given";
        return false;
      }
      return ParseTransfer(args, at - 1, command, error);
    }
  }
  error = "no transfer given";
  return false;
}

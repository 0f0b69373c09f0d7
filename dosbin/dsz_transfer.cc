// Sending and receiving with lrzsz over the relay.
#include "dosbin/dsz_transfer.h"

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <fstream>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include "dosbin/child_process.h"
#include "dosbin/dsz_line.h"
#include "dosbin/dsz_relay.h"
#include "dosbin/host_paths.h"
#include "dosbin/staging.h"
#include "dosbin/standin_log.h"
#include "platform/dos/dos.h"

namespace {

// The name under which rx writes into its staging folder.
constexpr const char* XmodemStagingName = "RECEIVED";

std::string TrimLine(std::string line) {
  while (!line.empty() && (line.back() == '\r' || line.back() == '\n' || line.back() == ' ' ||
                           line.back() == '\t' || line.back() == 0x1A)) {
    line.pop_back();
  }
  size_t start = line.find_first_not_of(" \t");
  return start == std::string::npos ? "" : line.substr(start);
}

// The DOS names of the files to send: plain names, and the lines of "@" lists.
std::vector<std::string> NamesToSend(const std::vector<std::string>& given) {
  std::vector<std::string> names;
  for (const std::string& item : given) {
    if (item.size() < 2 || item[0] != '@') {
      names.push_back(item);
      continue;
    }
    std::string list = AbsoluteHostPath(item.substr(1));
    std::ifstream text(list, std::ios::binary);
    if (list.empty() || !text) {
      Say("DSZ: list file " + item.substr(1) + " not found");
      continue;
    }
    std::string line;
    while (std::getline(text, line)) {
      line = TrimLine(line);
      if (!line.empty()) names.push_back(line);
    }
  }
  return names;
}

// Host paths of the files that exist; the missing ones are reported and skipped.
std::vector<std::string> FilesToSend(const DszCommand& command) {
  std::vector<std::string> files;
  for (const std::string& name : NamesToSend(command.Files)) {
    std::string host = AbsoluteHostPath(name);
    struct stat info{};
    if (host.empty() || stat(host.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) {
      Say("DSZ: " + name + " not found");
      continue;
    }
    files.push_back(host);
  }
  return files;
}

std::vector<std::string> SendArguments(const DszCommand& command,
                                       const std::vector<std::string>& files) {
  std::vector<std::string> argv;
  switch (command.Protocol) {
    case 'x':
    case 'c': argv = {"sx"}; break;
    case 'b': argv = {"sb"}; break;
    default: argv = {"sz"}; break;
  }
  // lrzsz picks its block size from the line speed it cannot read from the
  // relay's socket; YMODEM batch means 1024-byte blocks.
  if ((argv[0] == "sx" && command.OneK) || argv[0] == "sb") argv.push_back("-k");
  argv.insert(argv.end(), files.begin(), files.end());
  return argv;
}

std::vector<std::string> ReceiveArguments(const DszCommand& command) {
  switch (command.Protocol) {
    case 'x': return {"rx", XmodemStagingName};
    case 'c': return {"rx", "-c", XmodemStagingName};
    case 'b': return {"rb", "-y", "-u", "-R"};
    default: return {"rz", "-y", "-u", "-R"};
  }
}

// Where lrzsz's own messages go: NORDA_DSZ_LOG when set, else nowhere, and
// never the line.
int ToolMessages() {
  const char* logName = getenv("NORDA_DSZ_LOG");
  if (logName == nullptr || *logName == '\0') return -1;
  return open(logName, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
}

// Runs the tool over the relay. True when the transfer succeeded; code gets
// the exit code to give.
bool RunOverLine(const DszCommand& command, const std::vector<std::string>& argv,
                 const std::string& folder, int& code) {
  DszLine line;
  std::string error;
  if (!OpenLine(command.Port, command.Speed, command.Handshake, line, error)) {
    Say("DSZ: " + error);
    code = DszFailed;
    return false;
  }
  int pair[2];
  if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pair) != 0) {
    CloseLine(line);
    code = DszFailed;
    return false;
  }
  // Small buffers keep the tool's idea of what was sent close to the line's.
  int bufferSize = 16 * 1024;
  setsockopt(pair[1], SOL_SOCKET, SO_SNDBUF, &bufferSize, sizeof bufferSize);
  setsockopt(pair[0], SOL_SOCKET, SO_SNDBUF, &bufferSize, sizeof bufferSize);
  fcntl(pair[0], F_SETFL, O_NONBLOCK);
  int messages = ToolMessages();
  pid_t tool = StartChild({argv, folder, pair[1], pair[1], messages});
  close(pair[1]);
  if (messages >= 0) close(messages);
  if (tool < 0) {
    close(pair[0]);
    CloseLine(line);
    code = DszFailed;
    return false;
  }
  XmodemWatch xmodem;
  xmodem.Batch = command.Protocol == 'b';
  bool sending = command.Direction == DszDirection::Send;
  RelayWatch watch;
  if (sending && command.Protocol != 'z') watch.Xmodem = &xmodem;
  if (!sending && command.Protocol == 'z') watch.ToolEndMark = ZmodemFinishHeader;
  RelayOutcome outcome = RelayTransfer(line.Fd, pair[0], tool, watch, RelayLimits{});
  close(pair[0]);
  CloseLine(line);
  if (outcome.Complete || (outcome.ToolEnded && outcome.ToolCode == 0)) {
    code = DszOk;
    return true;
  }
  code = outcome.ToolEnded && outcome.ToolCode > 0 && outcome.ToolCode < 256 ? outcome.ToolCode
                                                                               : DszFailed;
  if (outcome.LineGone) Say("DSZ: carrier lost");
  if (outcome.Stalled) Say("DSZ: transfer timed out");
  return false;
}

int Send(const DszCommand& command) {
  std::vector<std::string> files = FilesToSend(command);
  if (files.empty()) {
    Say("DSZ: nothing to send");
    return DszFailed;
  }
  int code = DszFailed;
  RunOverLine(command, SendArguments(command, files), "", code);
  return code;
}

int Receive(const DszCommand& command) {
  // XMODEM writes the name given; the batch protocols keep the sender's names.
  bool named = command.Protocol == 'x' || command.Protocol == 'c';
  std::string target = named ? AbsoluteHostPath(command.Files[0]) : "";
  if (named && target.empty()) {
    Say("DSZ: path not found for " + command.Files[0]);
    return DszFailed;
  }
  std::string folder = named ? HostFolderOf(target) : CurrentFolder();
  std::string staging = MakeStagingFolder(folder);
  if (staging.empty()) return DszFailed;
  int code = DszFailed;
  bool good = RunOverLine(command, ReceiveArguments(command), staging, code);
  if (good && named) {
    std::string received = staging + "/" + XmodemStagingName;
    struct stat info{};
    good = lstat(received.c_str(), &info) == 0 && S_ISREG(info.st_mode) &&
           rename(received.c_str(), target.c_str()) == 0;
    if (good) {
      mode_t mask = umask(0);
      umask(mask);
      chmod(target.c_str(), 0666 & ~mask);  // rx makes its file private
    }
  } else if (good) {
    good = MoveOutRegularFiles(staging, folder, false) > 0;
  }
  RemoveTree(staging);
  if (!good && code == DszOk) code = DszFailed;
  return code;
}

}  // namespace

int RunDszTransfer(const DszCommand& command) {
  signal(SIGPIPE, SIG_IGN);
  int code = command.Direction == DszDirection::Send ? Send(command) : Receive(command);
  Say(code == DszOk ? "DSZ: transfer complete" : "DSZ: transfer failed");
  return code;
}

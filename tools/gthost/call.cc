// Running one call of the door with its line on a pty or a TCP socket.
#include "tools/gthost/call.h"

#include <arpa/inet.h>
#include <dirent.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <map>
#include <stdexcept>

#include "tools/gthost/host_config.h"
#include "tools/gthost/host_files.h"
#include "tools/gthost/name_hash.h"
#include "tools/gthost/sample_install.h"
#include "tools/gthost/telnet_line.h"

extern char** environ;

namespace gthost {

namespace {

constexpr unsigned char kHangupKey = 0x1D;  // Ctrl-], as in telnet
constexpr int kLineFd = 3;                  // the socket's number in the door

// The running door, so that a signal that ends gthost ends the door first.
volatile sig_atomic_t gDoorPid = 0;

void PassSignalToDoor(int sig) {
  // kill may be called from a signal handler. This process does not end on the signal: it goes on
  // waiting for the door and reports its exit code.
  if (gDoorPid > 0) kill(static_cast<pid_t>(gDoorPid), sig);
}

void ForwardEndingSignals() {
  struct sigaction sa{};
  sa.sa_handler = PassSignalToDoor;
  // No SA_RESTART is set, so a signal can break off a blocking wait with EINTR; the waitpid loops
  // in this file retry for that reason.
  sigemptyset(&sa.sa_mask);
  for (int sig : {SIGINT, SIGTERM, SIGHUP}) sigaction(sig, &sa, nullptr);
}

// Reads errno, so it has to follow the failed call before anything else can change it.
[[noreturn]] void Fail(const std::string& what) { throw std::runtime_error(what + ": " + std::strerror(errno)); }

std::vector<std::string> ChildEnvironment(const std::string& root, const std::string& gtPath, unsigned com,
                                          const std::string& line) {
  std::vector<std::pair<std::string, std::string>> set = DoorEnvironment(root);
  // The call may run in a node's own folder, so GTPATH is replaced by the folder chosen for this
  // call.
  for (auto& [name, value] : set)
    if (name == "GTPATH") value = gtPath;
  // Tells the door where its line is: com 2 on /dev/pts/5 becomes NORDA_COM2=/dev/pts/5, and on
  // TCP the value is fd:3.
  set.push_back({"NORDA_COM" + std::to_string(com), line});
  std::vector<std::string> env;
  for (char** e = environ; *e; ++e) {
    const std::string entry = *e;
    bool replaced = false;
    // The "=" is part of the comparison, so setting GTPATH does not drop a longer name that merely
    // begins with it. Dropping inherited entries keeps each name set here from appearing twice.
    for (const auto& s : set) replaced |= entry.rfind(s.first + "=", 0) == 0;
    if (!replaced) env.push_back(entry);
  }
  for (const auto& [name, value] : set) env.push_back(name + "=" + value);
  return env;
}

// Starts the door with the given standard input and output (-1: this one's).
pid_t StartDoor(const std::string& door, const std::vector<std::string>& args, const std::vector<std::string>& env,
                int stdinFd, int stdoutFd) {
  // Both pointer arrays are built before the fork, leaving the child little to do before execve.
  // They borrow the strings of door, args and env, which must stay unchanged until then.
  std::vector<char*> argv;
  argv.push_back(const_cast<char*>(door.c_str()));
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  std::vector<char*> envp;
  for (const std::string& e : env) envp.push_back(const_cast<char*>(e.c_str()));
  envp.push_back(nullptr);
  const pid_t pid = fork();
  if (pid < 0) Fail("fork");
  if (pid == 0) {
    // An ignored signal stays ignored across execve, and RunCall ignores SIGPIPE. Without this
    // reset the door would inherit that.
    for (int sig : {SIGPIPE, SIGINT, SIGTERM, SIGHUP}) signal(sig, SIG_DFL);
    // The copies made by dup2 are not close-on-exec, so they survive execve while the descriptors
    // they came from close if they carry that flag.
    if (stdinFd >= 0) dup2(stdinFd, 0);
    if (stdoutFd >= 0) dup2(stdoutFd, 1);
    execve(door.c_str(), argv.data(), envp.data());
    std::fprintf(stderr, "gthost: cannot start %s: %s\n", door.c_str(), std::strerror(errno));
    _exit(127);
  }
  // Set before the handlers go in, because PassSignalToDoor does nothing while it is 0.
  gDoorPid = pid;
  ForwardEndingSignals();
  return pid;
}

int ExitCodeOf(int status) {
  if (WIFEXITED(status)) return WEXITSTATUS(status);
  // The shell's convention: a door ended by SIGTERM, signal 15, gives 143.
  if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
  return 1;
}

// This terminal in raw mode while the call runs, restored afterwards.
struct RawTerminal {
  bool active = false;
  termios saved{};
  void Enter() {
    // With input from a pipe or file, active stays false. Leave then changes nothing, and JoinPty
    // treats the hangup key as ordinary data.
    if (!isatty(0) || tcgetattr(0, &saved) != 0) return;
    termios raw = saved;
    cfmakeraw(&raw);
    if (tcsetattr(0, TCSANOW, &raw) == 0) active = true;
  }
  void Leave() {
    if (active) tcsetattr(0, TCSANOW, &saved);
    active = false;
  }
};

int OpenNull(int flags) {
  const int fd = open("/dev/null", flags | O_CLOEXEC);
  if (fd < 0) Fail("/dev/null");
  return fd;
}

// A pty has no modem lines: the door hangs up by setting the line's output
// speed to B0, which shows on the side this process holds open.
bool DoorHungUp(int slave) {
  termios mode{};
  // Both ends of this check share one terminal setting, so a speed set by the door can be read
  // here. A failed query counts as not hung up.
  return tcgetattr(slave, &mode) == 0 && cfgetospeed(&mode) == B0;
}

// Moves bytes between this terminal and the pty master until the door ends
// or hangs up the line.
int JoinPty(int master, int slave, pid_t door, bool hangupAtEof) {
  // JoinPty takes over master and closes it on the way; slave stays open for the caller to close.
  RawTerminal term;
  term.Enter();
  bool inputOpen = true;
  int status = 0;
  bool ended = false;
  char buf[4096];
  for (;;) {
    // Leaves the loop without having reaped the door, so ended stays false and the wait at the end
    // collects its status.
    if (DoorHungUp(slave)) break;
    if (waitpid(door, &status, WNOHANG) == door) {
      ended = true;
      break;
    }
    pollfd fds[2] = {{master, POLLIN, 0}, {0, static_cast<short>(inputOpen ? POLLIN : 0), 0}};
    // Neither the end of the door nor a change to B0 is sure to wake poll, so the 20 ms limit
    // brings the loop back to its two checks. After the hangup master is -1, which poll skips.
    if (poll(fds, inputOpen ? 2 : 1, 20) < 0 && errno != EINTR) break;
    if (master >= 0 && (fds[0].revents & POLLIN)) {
      const ssize_t n = read(master, buf, sizeof buf);
      if (n > 0) WriteAll(1, buf, static_cast<std::size_t>(n));
    }
    // The end of a pipe can show as POLLHUP without POLLIN; the read then returns 0 and closes the
    // input side.
    if (inputOpen && (fds[1].revents & (POLLIN | POLLHUP))) {
      const ssize_t n = read(0, buf, sizeof buf);
      // The key counts only when typed at a raw terminal. Bytes read in the same chunk are not
      // sent on.
      const bool hangupKey = n > 0 && term.active && std::memchr(buf, kHangupKey, static_cast<std::size_t>(n));
      if (n > 0 && !hangupKey) WriteAll(master, buf, static_cast<std::size_t>(n));
      if (n <= 0 || hangupKey) {
        inputOpen = false;
        // Without hangupAtEof the end of input only stops the reading, and the door's output is
        // still shown. Closing the master is what drops the line from the caller's side.
        if (hangupAtEof || hangupKey) {
          close(master);
          master = -1;
        }
      }
    }
  }
  // What the door wrote just before it ended.
  if (master >= 0) {
    // This process still holds the slave open, so the master never reports an end. A blocking read
    // would hang once the remaining output is drained.
    fcntl(master, F_SETFL, O_NONBLOCK);
    ssize_t n;
    while ((n = read(master, buf, sizeof buf)) > 0) WriteAll(1, buf, static_cast<std::size_t>(n));
    close(master);
  }
  term.Leave();
  if (!ended) {
    std::fprintf(stderr, "gthost: the door hung up\n");
    // A hangup is not an exit: the door may still be finishing its work, so its status is waited
    // for here.
    while (waitpid(door, &status, 0) < 0 && errno == EINTR) {
    }
  }
  return ExitCodeOf(status);
}

// Sizes of the logs in the host's log folder, to show what a call added.
std::map<std::string, off_t> LogSizes(const std::string& logFolder) {
  std::map<std::string, off_t> sizes;
  DIR* d = opendir(logFolder.c_str());
  // A folder that cannot be opened gives no sizes, so every log found there after the call counts
  // as new.
  if (!d) return sizes;
  while (dirent* e = readdir(d)) {
    const std::string name = e->d_name;
    struct stat st;
    if (name.size() > 4 && UpperAscii(name.substr(name.size() - 4)) == ".LOG" &&
        stat(JoinPath(logFolder, name).c_str(), &st) == 0)
      sizes[name] = st.st_size;
  }
  closedir(d);
  return sizes;
}

void PrintCallSummary(const std::string& logFolder, const std::map<std::string, off_t>& before, int code) {
  std::fprintf(stderr, "gthost: the door ended with exit code %d\n", code);
  for (const auto& [name, size] : LogSizes(logFolder)) {
    const auto old = before.find(name);
    // A log grown from 100 to 150 bytes is shown from byte 100. One that is new, or smaller than
    // before and so begun again, is shown from its start.
    const off_t from = old == before.end() || old->second > size ? 0 : old->second;
    if (from == size) continue;
    std::optional<Bytes> bytes = ReadBytes(JoinPath(logFolder, name));
    if (!bytes) continue;
    std::fprintf(stderr, "gthost: new lines of %s:\n", name.c_str());
    for (const std::string& line : SplitLines(Bytes(bytes->begin() + from, bytes->end())))
      std::fprintf(stderr, "  %s\n", line.c_str());
  }
}

int CallOnPty(const std::string& root, const std::string& gtPath, unsigned com, const CallOptions& o,
              const std::string& door, const std::vector<std::string>& args) {
  // O_NOCTTY keeps the pty from becoming this process's controlling terminal.
  const int master = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (master < 0 || grantpt(master) != 0 || unlockpt(master) != 0) Fail("pty");
  // Copied at once, since ptsname returns a buffer that its next call may overwrite.
  const std::string slavePath = ptsname(master);
  // Held open so that the line stays up while the door closes and reopens its
  // port around outside programs; raw so nothing is echoed before the door opens it.
  const int slave = open(slavePath.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (slave < 0) Fail(slavePath);
  termios raw{};
  if (tcgetattr(slave, &raw) == 0) {
    cfmakeraw(&raw);
    tcsetattr(slave, TCSANOW, &raw);
  }
  // The door gets an empty standard input, so it does not compete with JoinPty for what is typed
  // at this terminal.
  const int in = OpenNull(O_RDONLY);
  // Standard output here carries the bytes of the line, so the door's console output goes to a
  // file or is dropped instead of mixing with them.
  const int out = o.consoleOut.empty() ? OpenNull(O_WRONLY)
                                       : open(o.consoleOut.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (out < 0) Fail(o.consoleOut);
  const pid_t pid = StartDoor(door, args, ChildEnvironment(root, gtPath, com, slavePath), in, out);
  close(in);
  close(out);
  const int code = JoinPty(master, slave, pid, o.hangupAtEof);
  // Closed only after JoinPty returns, because DoorHungUp reads the line's speed through it.
  close(slave);
  return code;
}

// One connection accepted on the address and port the options name.
int AcceptOneCaller(const CallOptions& o) {
  const int listener = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (listener < 0) Fail("socket");
  const int one = 1;
  // Lets the same port be bound again while connections of an earlier run are still in TIME_WAIT.
  setsockopt(listener, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_port = htons(static_cast<std::uint16_t>(o.tcpPort));
  if (inet_pton(AF_INET, o.listenAddress.c_str(), &addr.sin_addr) != 1)
    throw std::runtime_error("not an IPv4 address: " + o.listenAddress);
  if (bind(listener, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) Fail("bind " + o.listenAddress);
  if (listen(listener, 1) != 0) Fail("listen");
  socklen_t len = sizeof addr;
  // With port 0 the kernel picks a free one; reading the address back gives the real number for
  // the message below.
  getsockname(listener, reinterpret_cast<sockaddr*>(&addr), &len);
  // Printed after listen, so whoever waits for this line can connect at once.
  std::fprintf(stderr, "gthost: listening on %s:%u\n", o.listenAddress.c_str(), ntohs(addr.sin_port));
  std::fflush(stderr);
  int conn;
  while ((conn = accept4(listener, nullptr, nullptr, SOCK_CLOEXEC)) < 0 && errno == EINTR) {
  }
  if (conn < 0) Fail("accept");
  // One run serves one call: later connections are refused while it goes on.
  close(listener);
  return conn;
}

// Gives `line` the one number the door's line has, whatever this process had
// free, open across the door's start.
void PlaceDoorLine(int line) {
  if (line != kLineFd) {
    // dup2 closes whatever held the number before, so nothing still needed may sit on it.
    if (dup2(line, kLineFd) < 0) Fail("dup2");
    close(line);
  }
  // A line already on this number skips dup2 and would keep its close-on-exec flag. Clearing it
  // here covers both ways, or the door would start without its line.
  fcntl(kLineFd, F_SETFD, 0);
}

int CallOnTcp(const std::string& root, const std::string& gtPath, unsigned com, const CallOptions& o,
              const std::string& door, const std::vector<std::string>& args) {
  const int conn = AcceptOneCaller(o);
  const std::string line = "fd:" + std::to_string(kLineFd);
  int status = 0;
  if (o.rawTcp) {
    PlaceDoorLine(conn);
    const pid_t pid = StartDoor(door, args, ChildEnvironment(root, gtPath, com, line), -1, -1);
    close(kLineFd);
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    return ExitCodeOf(status);
  }
  // Telnet: the door's line is one end of a socket pair, this side the other;
  // the connection must not sit on the number the door's line takes.
  int caller = conn;
  if (caller == kLineFd) {
    caller = fcntl(conn, F_DUPFD_CLOEXEC, kLineFd + 1);
    if (caller < 0) Fail("dup");
    close(conn);
  }
  int pair[2];
  if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pair) != 0) Fail("socketpair");
  if (pair[0] == kLineFd) std::swap(pair[0], pair[1]);
  PlaceDoorLine(pair[1]);
  const pid_t pid = StartDoor(door, args, ChildEnvironment(root, gtPath, com, line), -1, -1);
  close(kLineFd);
  return ExitCodeOf(RelayTelnet(caller, pair[0], pid));
}

}  // namespace

std::string PrepareNodeFolder(const std::string& root, unsigned node) {
  const GtConfig cfg = ReadGtConfig(root);
  // Node 0 and the node that the main GT.CNF names use the main folder as it is. Another node,
  // such as 2, gets a NODE2 folder beneath it.
  if (node == 0 || node == cfg.node) return kGtPath;
  const std::string dosFolder = std::string(kGtPath) + "\\NODE" + std::to_string(node);
  const std::string from = HostPath(root, kGtPath);
  const std::string to = HostPath(root, dosFolder);
  MakeFolders(to);
  DIR* d = opendir(from.c_str());
  if (!d) Fail(from);
  while (dirent* e = readdir(d)) {
    const std::string name = e->d_name;
    const std::string upper = UpperAscii(name);
    struct stat st;
    // Only regular files are copied, so the NODE folders made by earlier calls are not carried
    // into the new one.
    if (stat(JoinPath(from, name).c_str(), &st) != 0 || !S_ISREG(st.st_mode)) continue;
    // GT.CNF is left out because it is written below with a changed line. The other two names are
    // not copied to the node's folder.
    if (upper == "GTUSER.BBS" || upper == "GT_TAG.LST" || upper == "GT.CNF") continue;
    if (std::optional<Bytes> bytes = ReadBytes(JoinPath(from, name))) WriteBytes(JoinPath(to, name), *bytes);
  }
  closedir(d);
  std::vector<std::string> cnf;
  // Only the line whose first two letters are LN in either case changes, to "LN 2" for node 2; the
  // others are kept in order.
  for (const std::string& line : ReadLines(JoinPath(from, "GT.CNF")))
    cnf.push_back(UpperAscii(line.substr(0, 2)) == "LN" ? "LN " + std::to_string(node) : line);
  WriteLines(JoinPath(to, "GT.CNF"), cnf);
  return dosFolder;
}

int RunCall(const std::string& rootIn, const CallOptions& o) {
  const std::string root = AbsolutePath(rootIn);
  signal(SIGPIPE, SIG_IGN);
  const std::string gtPath = PrepareNodeFolder(root, o.node);
  const GtConfig cfg = ReadGtConfig(root, gtPath);
  if (o.writeDropFile) WriteDropFile(root, gtPath, o.drop);
  const std::string door = o.door.empty() ? JoinPath(ProgramFolder(), "norda") : o.door;
  const std::vector<std::string> args = o.doorArgs.empty() ? std::vector<std::string>{"-", "C:"} : o.doorArgs;
  // The host's log folder (GT.CNF LO), where the door and the host log.
  const std::string logFolder = HostPath(root, cfg.keys.count("LO") ? cfg.keys.at("LO") : gtPath);
  const std::map<std::string, off_t> logsBefore = LogSizes(logFolder);
  const int code = o.tcpPort >= 0 ? CallOnTcp(root, gtPath, cfg.comPort, o, door, args)
                                  : CallOnPty(root, gtPath, cfg.comPort, o, door, args);
  PrintCallSummary(logFolder, logsBefore, code);
  return code;
}

}  // namespace gthost

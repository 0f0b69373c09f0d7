// A caller on the door's serial line: the door started on a pty with a
// sample host, and lrzsz run on the caller's side of the line.
#include "tests/caller_line.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>

#include "store/user_settings.h"

// Runs the door, directly or under gthost, as a child process and plays its caller through the
// descriptors held in a Line. Each way of starting a call forks the child and keeps its pid and
// the near ends of the line; when set-up fails before the fork, Door stays -1. What the waiting
// reads take in collects in Received, while a program run on the line takes its bytes itself and
// leaves no trace there. FinishDoor belongs last, since it reaps the children and closes the
// descriptors still open.
Line StartDoorOnLine(const SampleHost& host, const std::map<std::string, std::string>& extraEnv,
                     const std::string& output) {
  Line line;
  // O_NOCTTY keeps the pty from becoming the test's own controlling terminal, and the slave can be
  // opened only after unlockpt.
  line.Caller = posix_openpt(O_RDWR | O_NOCTTY);
  if (line.Caller < 0 || grantpt(line.Caller) != 0 || unlockpt(line.Caller) != 0) return line;
  std::map<std::string, std::string> variables = host.Env;
  variables["NORDA_COM1"] = ptsname(line.Caller);
  variables["NORDA_SCREEN"] = host.Root + "/screen.txt";
  // Written last, so an entry of extraEnv replaces a host variable or one of the two set above
  // under the same name.
  for (const auto& [name, value] : extraEnv) variables[name] = value;
  std::vector<std::string> env;
  for (const auto& [name, value] : variables) env.push_back(name + "=" + value);
  int keys[2];
  if (pipe(keys) != 0) return line;
  std::string program = BuiltProgram("norda");
  line.Door = fork();
  if (line.Door == 0) {
    std::vector<char*> argv = {program.data(), const_cast<char*>("-"), const_cast<char*>("C:"),
                               nullptr};
    std::vector<char*> envp;
    for (std::string& entry : env) envp.push_back(entry.data());
    envp.push_back(nullptr);
    int quiet = output.empty() ? open("/dev/null", O_WRONLY)
                               : open(output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    dup2(keys[0], 0);
    dup2(quiet, 1);
    dup2(quiet, 2);
    // If the child kept this write end, the door would hold its own standard input open and never
    // see end of file once the test closes Keyboard.
    close(keys[1]);
    // The line hangs up only when the last copy of the master is closed, so the door must not hold
    // one itself.
    close(line.Caller);
    if (chdir(host.Root.c_str()) != 0) _exit(127);
    execve(program.c_str(), argv.data(), envp.data());
    // _exit skips the exit handlers and the stdio buffers inherited from the test, which exit
    // would run and flush a second time.
    _exit(127);
  }
  close(keys[0]);
  line.Keyboard = keys[1];
  return line;
}

namespace {

// Starts a program (an lrzsz sender or receiver, the caller's telnet) in the
// folder with the descriptor as its standard input and output.
pid_t StartOnLine(int lineFd, const std::vector<std::string>& args, const std::string& folder) {
  pid_t child = fork();
  if (child == 0) {
    std::vector<char*> argv;
    for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
    argv.push_back(nullptr);
    int quiet = open("/dev/null", O_WRONLY);
    dup2(lineFd, 0);
    dup2(lineFd, 1);
    dup2(quiet, 2);  // progress on standard error would corrupt the line
    if (chdir(folder.c_str()) != 0) _exit(127);
    // A pending alarm survives execv, so SIGALRM still comes after 120 seconds to a program that
    // leaves the timer alone. RunOnLine sets no time limit of its own.
    alarm(120);
    // execv does not search PATH, so the first argument must be the program's path; the
    // environment is the test's own.
    execv(argv[0], argv.data());
    _exit(127);
  }
  return child;
}

// Starts `gthost call ROOT --node N` with the options, its standard input and
// output the descriptors, its standard error in Root/gthost<N>.err.
pid_t StartGthostCall(const SampleHost& host, unsigned node, const std::vector<std::string>& options, int in,
                      int out) {
  std::vector<std::string> args = {BuiltProgram("gthost"), "call", host.Root, "--node", std::to_string(node)};
  args.insert(args.end(), options.begin(), options.end());
  std::vector<std::string> env;
  for (const auto& [name, value] : host.Env) env.push_back(name + "=" + value);
  std::string errors = GthostErrors(host, node);
  pid_t child = fork();
  if (child == 0) {
    std::vector<char*> argv, envp;
    for (std::string& arg : args) argv.push_back(arg.data());
    argv.push_back(nullptr);
    for (std::string& entry : env) envp.push_back(entry.data());
    envp.push_back(nullptr);
    int errorFile = open(errors.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    dup2(in, 0);
    dup2(out, 1);
    dup2(errorFile, 2);
    if (chdir(host.Root.c_str()) != 0) _exit(127);
    execve(argv[0], argv.data(), envp.data());
    _exit(127);
  }
  return child;
}

// The port gthost said it listens on; 0 when it did not say within a
// minute (a limit for a stuck start only: a loaded machine can take seconds).
unsigned ListeningPort(const SampleHost& host, unsigned node) {
  const std::string said = "gthost: listening on 127.0.0.1:";
  for (int i = 0; i < 1200; ++i) {
    std::string errors = ReadHostFile(GthostErrors(host, node));
    size_t at = errors.find(said);
    // The newline proves that the whole number has been written. Without this check a file read at
    // "23" of "2345" would give port 23.
    if (at != std::string::npos && errors.find('\n', at) != std::string::npos)
      return unsigned(std::atoi(errors.c_str() + at + said.size()));
    usleep(50000);
  }
  return 0;
}

}  // namespace

std::string GthostErrors(const SampleHost& host, unsigned node) {
  return host.Root + "/gthost" + std::to_string(node) + ".err";
}

Line StartCallOnHost(const SampleHost& host, unsigned node, const std::vector<std::string>& callerOptions) {
  Line line;
  int pair[2];  // not inherited by the programs other callers' threads start
  if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pair) != 0) return line;
  std::vector<std::string> options = {"--hangup-at-eof"};
  options.insert(options.end(), callerOptions.begin(), callerOptions.end());
  // One socket end serves as both input and output because it carries bytes both ways. The dup2
  // copies in the child lose the close-on-exec flag, so they outlive execve while the originals do
  // not.
  line.Door = StartGthostCall(host, node, options, pair[1], pair[1]);
  // With this copy gone, reads on Caller report the end of the line once the child's copies are
  // closed too.
  close(pair[1]);
  line.Caller = pair[0];
  return line;
}

Line StartTelnetCallOnHost(const SampleHost& host, unsigned node, const std::vector<std::string>& callerOptions) {
  Line line;
  int keys[2], pair[2];
  if (pipe2(keys, O_CLOEXEC) != 0 || socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pair) != 0) return line;
  int quiet = open("/dev/null", O_WRONLY | O_CLOEXEC);
  std::vector<std::string> options = {"--tcp", "0"};
  options.insert(options.end(), callerOptions.begin(), callerOptions.end());
  line.Door = StartGthostCall(host, node, options, keys[0], quiet);
  close(keys[0]);
  close(quiet);
  line.Keyboard = keys[1];
  // The port is known only after gthost has started and reported it, so telnet has to start
  // second.
  unsigned port = ListeningPort(host, node);
  if (port != 0)
    line.Relay = StartOnLine(pair[1], {"/usr/bin/telnet", "-8", "-E", "127.0.0.1", std::to_string(port)}, host.Root);
  // When no port was reported, Relay stays -1 and this closes the last copy of the far end, so the
  // first read on Caller finds the line closed.
  close(pair[1]);
  line.Caller = pair[0];
  return line;
}

bool RunOnLineAndDrop(Line& line, const std::vector<std::string>& args, const std::string& folder,
                      size_t dropAfter, bool countFromDoor) {
  int pair[2];
  if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pair) != 0) return false;
  pid_t child = StartOnLine(pair[1], args, folder);
  close(pair[1]);
  size_t counted = 0;
  bool open = true;
  while (open && counted < dropAfter) {
    pollfd ends[2] = {{line.Caller, POLLIN, 0}, {pair[0], POLLIN, 0}};
    // A time-out only starts another round with no events set. A negative result ends the loop,
    // and the call then returns false unless the count was reached.
    if (poll(ends, 2, 1000) < 0) break;
    char buffer[512];  // small pieces, so the drop comes close to its count
    for (int k = 0; k < 2 && open; ++k) {
      // A hang-up can be reported without POLLIN, and the read below then returns zero or less and
      // ends the loop.
      if (!(ends[k].revents & (POLLIN | POLLHUP))) continue;
      ssize_t n = read(ends[k].fd, buffer, sizeof buffer);
      if (n <= 0) {
        open = false;
        break;
      }
      ssize_t put = write(ends[1 - k].fd, buffer, size_t(n));
      (void)put;
      // Index 0 is the door's side. With dropAfter 1000, two full reads the counted way give 512
      // and then 1024, so the drop comes at most 511 bytes late, and those bytes have already been
      // passed on.
      if ((k == 0) == countFromDoor) counted += size_t(n);
    }
  }
  kill(child, SIGKILL);
  waitpid(child, nullptr, 0);
  close(pair[0]);
  // The program or the line ended before the count was reached; Caller stays open for further use.
  if (counted < dropAfter) return false;
  close(line.Caller);
  // FinishDoor takes a negative descriptor as already closed and neither reads nor closes it
  // again.
  line.Caller = -1;
  return true;
}

namespace {

// One read of what the door sent, waiting up to 100 ms: 1 bytes came, 0
// none, -1 the door's side has closed the line (EIO on the master).
int ReadSome(Line& line) {
  pollfd entry{line.Caller, POLLIN, 0};
  if (poll(&entry, 1, 100) <= 0) return 0;
  char buffer[4096];
  ssize_t n = read(line.Caller, buffer, sizeof buffer);
  if (n <= 0) return -1;
  line.Received.append(buffer, size_t(n));
  return 1;
}

}  // namespace

bool ReadUntil(Line& line, const std::string& text, size_t from, int seconds) {
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
  // The search covers all of Received from the given offset, so text split between two reads is
  // found, and text that has already arrived succeeds without reading.
  while (line.Received.find(text, from) == std::string::npos) {
    if (std::chrono::steady_clock::now() > deadline || ReadSome(line) < 0) return false;
  }
  return true;
}

bool ReadUntilHungUp(Line& line, int seconds) {
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
  while (std::chrono::steady_clock::now() < deadline) {
    if (ReadSome(line) < 0) return true;
  }
  return false;
}

void Type(Line& line, const std::string& keys) {
  ssize_t written = write(line.Caller, keys.data(), keys.size());
  (void)written;
}

// Needs a Line whose Keyboard is set, as on a pty or telnet call; StartCallOnHost leaves it at -1.
void TypeLocally(Line& line, const std::string& keys) {
  ssize_t written = write(line.Keyboard, keys.data(), keys.size());
  (void)written;
}

UploadCall UploadOverLine(const SampleHost& host, const std::string& folder) {
  UploadCall call;
  Line line = StartDoorOnLine(host);
  if (line.Door <= 0 || !ReadUntil(line, MenuPrompt)) return call;
  // Taken before U is typed, so the later waits cannot match the menu prompt that is already in
  // Received.
  size_t mark = line.Received.size();
  Type(line, "u\r");
  if (ReadUntil(line, ReadyText, mark)) {
    // sz reads the line directly, so the door's half of the transfer does not appear in Shown.
    call.SenderExit = RunOnLine(line, {"/usr/bin/sz", "-q", "NORDATST.REP"}, folder);
    if (ReadUntil(line, MenuPrompt, mark)) call.Shown = line.Received.substr(mark);
  }
  // Sent even when the upload failed, so that a door back at its menu can still end by itself.
  Type(line, "q\r");
  call.DoorExit = FinishDoor(line);
  return call;
}

std::string SettingsFileFor(char protocol, const std::vector<std::string>& callers) {
  // One record more than there are callers: record 0 is the header, which carries SettingsRevision
  // where the others carry a caller's name. The first caller, k = 0, therefore goes to record 1.
  std::string file((1 + callers.size()) * SettingsRecordSize, '\0');
  EncodeSettings(DefaultSettings(SettingsRevision), reinterpret_cast<uint8_t*>(file.data()));
  for (size_t k = 0; k < callers.size(); ++k) {
    UserSettings caller = DefaultSettings(callers[k]);
    caller.Protocol = protocol;
    caller.Online = 0;
    EncodeSettings(caller, reinterpret_cast<uint8_t*>(file.data()) + (k + 1) * SettingsRecordSize);
  }
  return file;
}

int RunOnLine(Line& line, const std::vector<std::string>& args, const std::string& folder) {
  pid_t child = StartOnLine(line.Caller, args, folder);
  int status = 0;
  waitpid(child, &status, 0);
  // A program ended by a signal has no exit code and gives -1.
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

int FinishDoor(Line& line, int seconds) {
  int code = -1;
  // Each round sleeps 100 ms, so 60 seconds make 600 rounds.
  for (int i = 0; i < seconds * 10; ++i) {
    char buffer[4096];
    pollfd entry{line.Caller, POLLIN, 0};
    // Draining the line keeps the door from blocking on a full buffer while it ends. These bytes
    // are thrown away, not added to Received.
    if (line.Caller >= 0 && poll(&entry, 1, 0) > 0 && read(line.Caller, buffer, sizeof buffer) <= 0) {
      close(line.Caller);  // the door hung up
      line.Caller = -1;
    }
    int status = 0;
    if (waitpid(line.Door, &status, WNOHANG) == line.Door) {
      code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
      break;
    }
    usleep(100000);
  }
  if (code == -1) {
    kill(line.Door, SIGKILL);
    waitpid(line.Door, nullptr, 0);
  }
  // Closed before the wait for Relay, because this is the other end of telnet's standard input and
  // output.
  if (line.Caller >= 0) close(line.Caller);
  close(line.Keyboard);
  if (line.Relay > 0) {
    bool ended = false;  // the telnet program ends when the connection does
    // Up to 50 waits of 100 ms give telnet about five seconds before it is killed; either way it
    // is reaped.
    for (int i = 0; i < 50 && !ended; ++i) {
      ended = waitpid(line.Relay, nullptr, WNOHANG) == line.Relay;
      if (!ended) usleep(100000);
    }
    if (!ended) {
      kill(line.Relay, SIGKILL);
      waitpid(line.Relay, nullptr, 0);
    }
  }
  return code;
}


// Child processes for whole-program tests.
#include "tests/program_runner.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <sstream>
#include <stdexcept>
#include <system_error>
#include <vector>

#include <gtest/gtest.h>

namespace fs = std::filesystem;

namespace {

// The pointers borrow the strings' own buffers, so the vector passed in must outlive the result
// and stay unchanged. The closing null is what execve needs to find the end of the list.
std::vector<char*> CStrings(std::vector<std::string>& strings) {
  std::vector<char*> pointers;
  for (std::string& s : strings) pointers.push_back(s.data());
  pointers.push_back(nullptr);
  return pointers;
}

void SetNonBlocking(int fd) { fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK); }

}  // namespace

// One loop both feeds Input to the child and collects its output, until the output ends or the
// deadline passes. Standard output and error share one pipe, so Output holds them in the order
// written.
ProgramResult RunProgram(const std::string& path, const ProgramRun& run) {
  int in[2], out[2];
  // Close-on-exec, so that a program another thread starts meanwhile holds
  // no end of these (the child's copies on 0, 1 and 2 stay open).
  if (pipe2(in, O_CLOEXEC) != 0 || pipe2(out, O_CLOEXEC) != 0) throw std::runtime_error("pipe");
  std::vector<std::string> argv{path};
  argv.insert(argv.end(), run.Args.begin(), run.Args.end());
  // The child gets these variables alone and inherits nothing from the test's own environment.
  std::vector<std::string> envp;
  for (const auto& [name, value] : run.Env) envp.push_back(name + "=" + value);
  // Built before the fork: another thread may hold the heap's lock at that moment, and a child
  // that allocated memory could then wait on it forever.
  std::vector<char*> argvC = CStrings(argv), envpC = CStrings(envp);

  pid_t pid = fork();
  if (pid == 0) {
    // The child leads a process group of its own, whose number is its pid, so that the kill of
    // -pid at the deadline also reaches programs it has started.
    setpgid(0, 0);
    dup2(in[0], 0);
    dup2(out[1], 1);
    dup2(out[1], 2);
    close(in[0]); close(in[1]); close(out[0]); close(out[1]);
    // _exit leaves out the exit handlers and stream buffers copied from the test process. Code 126
    // means the folder could not be entered, 127 that the program could not be started.
    if (!run.WorkingDir.empty() && chdir(run.WorkingDir.c_str()) != 0) _exit(126);
    execve(path.c_str(), argvC.data(), envpC.data());
    _exit(127);
  }
  // The parent must drop its copy of the output's write end, or the read below would never see the
  // end of file.
  close(in[0]);
  close(out[1]);
  // With blocking pipes, a large Input could stall both sides: the parent in write, and the child
  // in writing output that nobody reads.
  SetNonBlocking(in[1]);
  SetNonBlocking(out[0]);
  // Writing to a child that has closed its input then fails with EPIPE, handled below, instead of
  // ending the test process.
  signal(SIGPIPE, SIG_IGN);

  ProgramResult result;
  size_t written = 0;
  if (run.Input.empty()) { close(in[1]); in[1] = -1; }
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(run.TimeoutSeconds);
  bool outputOpen = true;
  while (outputOpen) {
    if (std::chrono::steady_clock::now() > deadline) {
      result.TimedOut = true;
      kill(-pid, SIGKILL);
      break;
    }
    pollfd fds[2] = {{out[0], POLLIN, 0}, {in[1], POLLOUT, 0}};
    // The wait of at most 100 ms brings the loop back to the deadline check even when the child is
    // silent. Once the input is closed, only the output is polled.
    poll(fds, in[1] >= 0 ? 2 : 1, 100);
    char buffer[4096];
    ssize_t got;
    while ((got = read(out[0], buffer, sizeof buffer)) > 0) result.Output.append(buffer, static_cast<size_t>(got));
    // Zero means every holder of the write end has closed it; -1 is usually just an empty pipe,
    // and the loop goes on.
    if (got == 0) outputOpen = false;
    if (in[1] >= 0) {
      ssize_t put = write(in[1], run.Input.data() + written, run.Input.size() - written);
      if (put > 0) written += static_cast<size_t>(put);
      // Closing after the last byte gives the child its end of input. A pipe may take only part of
      // a write, hence the running count.
      if (written == run.Input.size() || (put < 0 && errno == EPIPE)) { close(in[1]); in[1] = -1; }
    }
  }
  if (in[1] >= 0) close(in[1]);
  close(out[0]);
  int status = 0;
  // Also reaps a child killed at the deadline. One ended by a signal has no exit code, so ExitCode
  // keeps its initial value.
  waitpid(pid, &status, 0);
  if (WIFEXITED(status)) result.ExitCode = WEXITSTATUS(status);
  return result;
}

std::string BuiltProgram(const std::string& name) { return std::string(NORDA_BUILD_DIR) + "/" + name; }

namespace {

// Every folder MakeTempFolder made in this test process; removed when the
// process ends unless a test failed, so a failure leaves its files to look at.
std::vector<std::string>& MadeFolders() {
  static std::vector<std::string> folders;
  return folders;
}
pid_t FolderOwner = 0;  // a forked child that ends with exit() removes nothing

std::string ReplaceAll(std::string text, const std::string& from, const std::string& to) {
  // The search resumes behind the inserted text, so a replacement that contains the searched text,
  // such as "/a" to "/a/b", does not loop forever.
  for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
    text.replace(at, from.size(), to);
  return text;
}

void RemoveMadeFolders() {
  if (getpid() != FolderOwner) return;
  const ::testing::UnitTest* tests = ::testing::UnitTest::GetInstance();
  if (tests != nullptr && tests->failed_test_count() > 0) return;
  // With an error code, a folder that cannot be removed does not throw out of the exit handler,
  // which would terminate the process.
  std::error_code ignored;
  for (const std::string& folder : MadeFolders()) fs::remove_all(folder, ignored);
}

}  // namespace

std::string MakeTempFolder(const std::string& tag) {
  const char* base = std::getenv("TEST_TMPDIR");
  fs::path root = base ? base : fs::temp_directory_path();
  std::string pattern = (root / ("norda-" + tag + "-XXXXXX")).string();
  // mkdtemp writes the chosen letters over the X's in place, so pattern is the real path from here
  // on.
  if (!mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp");
  // Tests that run several callers at once make folders from their threads.
  static std::mutex made;
  std::lock_guard<std::mutex> lock(made);
  // This call constructs the static list before atexit registers the handler. Exit work runs in
  // reverse order, so the handler still finds the list alive.
  if (MadeFolders().empty()) {
    FolderOwner = getpid();
    std::atexit(RemoveMadeFolders);
  }
  MadeFolders().push_back(pattern);
  return pattern;
}

// A file that cannot be opened reads as an empty string, the same as an empty file.
std::string ReadHostFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

void WriteHostFile(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << bytes;
}

bool HostFileExists(const std::string& path) { return fs::exists(path); }

SampleHost MakeSampleHost(const std::vector<std::string>& options) {
  SampleHost host;
  host.Root = MakeTempFolder("host");
  ProgramRun run;
  run.Args = {"make", host.Root};
  run.Args.insert(run.Args.end(), options.begin(), options.end());
  run.Env = {{"PATH", "/usr/bin:/bin"}};
  ProgramResult made = RunProgram(BuiltProgram("gthost"), run);
  if (made.ExitCode != 0) throw std::runtime_error("gthost make failed: " + made.Output);
  std::istringstream lines(made.Output);
  std::string line;
  while (std::getline(lines, line)) {
    // For the line "export A='x'" the name starts at 7, behind "export ", the equals sign is at 8,
    // and Env gets A with the value x, without its quotes.
    if (line.rfind("export ", 0) != 0) continue;
    size_t equals = line.find('=');
    std::string value = line.substr(equals + 1);
    if (value.size() >= 2 && (value.front() == '\'' || value.front() == '"')) value = value.substr(1, value.size() - 2);
    host.Env[line.substr(7, equals - 7)] = value;
  }
  host.Env["HOME"] = host.Root;
  return host;
}

SampleHost CopyOfHost(const SampleHost& base, const std::string& tag) {
  SampleHost copy;
  copy.Root = MakeTempFolder(tag);
  fs::copy(base.Root, copy.Root, fs::copy_options::recursive | fs::copy_options::copy_symlinks);
  // The variables hold paths below the base's root, which must point into the copy instead.
  for (const auto& [name, value] : base.Env) copy.Env[name] = ReplaceAll(value, base.Root, copy.Root);
  return copy;
}

Snapshot TakeSnapshot(const std::string& root) {
  Snapshot files;
  for (const auto& entry : fs::recursive_directory_iterator(root)) {
    if (entry.is_symlink() || !entry.is_regular_file()) continue;
    // Keys are relative to the root, so snapshots of different hosts can be compared.
    files[fs::relative(entry.path(), root).string()] = ReadHostFile(entry.path().string());
  }
  return files;
}

DoorRun RunDoor(const SampleHost& host, const std::vector<std::string>& args, const std::string& keys,
                const std::map<std::string, std::string>& extraEnv) {
  ProgramRun run;
  run.Args = args;
  run.Env = host.Env;
  run.Env["NORDA_SCREEN"] = host.Root + "/screen.txt";
  // These come last and so win over the host's variables and NORDA_SCREEN; an empty value removes
  // the variable.
  for (const auto& [name, value] : extraEnv) {
    if (value.empty()) run.Env.erase(name);
    else run.Env[name] = value;
  }
  run.Input = keys;
  run.WorkingDir = host.Root;
  DoorRun door;
  // Without this, a run that writes no screen file would report the screen of the run before.
  fs::remove(host.Root + "/screen.txt");
  door.Result = RunProgram(BuiltProgram("norda"), run);
  door.Screen = ReadHostFile(host.Root + "/screen.txt");
  return door;
}

// Each part is matched against the folder's entries without regard to case. A part not found stays
// as written, so the path can name a file yet to be made: with "gt" on disk, "GT/NEW.TXT" gives
// "gt/NEW.TXT" below the root.
std::string SamplePath(const SampleHost& host, const std::string& relative) {
  fs::path path = host.Root;
  std::istringstream parts(relative);
  std::string part;
  while (std::getline(parts, part, '/')) {
    fs::path next = path / part;
    if (fs::exists(path) && fs::is_directory(path)) {
      for (const auto& entry : fs::directory_iterator(path)) {
        std::string name = entry.path().filename().string();
        if (strcasecmp(name.c_str(), part.c_str()) == 0) next = entry.path();
      }
    }
    path = next;
  }
  return path.string();
}

std::string WriteReplyWithOfflineReader(const std::string& packet, const std::string& outDir,
                                        const OfflineReaderReplies& replies, std::string* log) {
  ProgramRun run;
  run.Args = {std::string(NORDA_SOURCE_DIR) + "/tools/offline_reader/mm_reply.sh", packet, outDir, replies.ReplyConf,
              replies.DropConf};
  run.Env = {{"PATH", "/usr/bin:/bin"}, {"HOME", outDir}, {"LANG", "C"}};
  const std::pair<const char*, const std::string*> texts[] = {{"MM_REPLY_TEXT", &replies.ReplyText},
                                                              {"MM_LETTER_TEXT", &replies.LetterText},
                                                              {"MM_LETTER_TO", &replies.LetterTo},
                                                              {"MM_LETTER_SUBJECT", &replies.LetterSubject},
                                                              {"MM_PRIVATE_REPLY_TEXT", &replies.PrivateReplyText},
                                                              {"MM_PRIVATE_REPLY_SUBJECT", &replies.PrivateReplySubject}};
  for (const auto& [name, value] : texts)
    if (!value->empty()) run.Env[name] = *value;
  if (replies.LetterPublic) run.Env["MM_LETTER_PUBLIC"] = "1";
  run.TimeoutSeconds = 120;
  ProgramResult result = RunProgram("/bin/bash", run);
  // Filled before the exit code is looked at, so the caller can show why an empty path came back.
  if (log) *log = result.Output;
  if (result.ExitCode != 0) return "";
  for (const auto& entry : fs::directory_iterator(outDir)) {
    std::string ext = entry.path().extension().string();
    for (char& ch : ext) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
    if (ext == ".rep") return entry.path().string();
  }
  return "";
}

// Figures for the serial line over a pty: the throughput of a large text
// sent byte by byte through the driver and line by line through Print,
// beside plain writes of the same lines into the same pty; the processor
// time each megabyte costs the door, and the processor time of a door
// waiting for a key. It prints its figures; it is not a timed test.
//
// The three throughputs take turns over several rounds (five unless told),
// and each figure is the median of its rounds, so that the door and its
// reference meet the same load on the machine.
//
// The idle figure is taken twice: GetKey in this process, and the whole door
// (build/norda on a sample host from build/gthost) left at its main menu.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "bench/bench_figures.h"
#include "platform/dos/dos.h"
#include "platform/keyboard/keyboard.h"
#include "platform/uart/uart.h"
#include "platform/video/video.h"
#include "session/door_session.h"
#include "terminal/serial/serial.h"
#include "terminal/terminal.h"

namespace {

struct Caller {
  int Master = -1;
  pid_t Reader = -1;
  int Done = -1;  // the reader writes one byte here when it has read all
};

// A reader on the caller's side that takes `expected` bytes and reports.
void StartReader(Caller& caller, size_t expected) {
  int done[2];
  if (pipe(done) != 0) exit(1);
  caller.Reader = fork();
  if (caller.Reader == 0) {
    close(done[0]);
    static char buffer[65536];
    size_t got = 0;
    while (got < expected) {
      ssize_t n = read(caller.Master, buffer, sizeof buffer);
      if (n <= 0) break;
      got += size_t(n);
    }
    char ok = got == expected ? 'y' : 'n';
    if (write(done[1], &ok, 1) != 1) _exit(1);
    _exit(0);
  }
  close(done[1]);
  caller.Done = done[0];
}

// Waits for the reader, keeping the door's line moving meanwhile.
bool AwaitReader(Caller& caller) {
  for (;;) {
    pollfd entry{caller.Done, POLLIN, 0};
    if (poll(&entry, 1, 0) > 0) break;
    SerialWaitStep();
  }
  char ok = 'n';
  if (read(caller.Done, &ok, 1) != 1) ok = 'n';
  close(caller.Done);
  waitpid(caller.Reader, nullptr, 0);
  return ok == 'y';
}

// Prints the line and gives the megabytes per second.
double Report(const char* what, size_t bytes, double wall, double cpu, bool complete) {
  double megabytes = double(bytes) / (1024.0 * 1024.0);
  printf("%-34s %7.1f MB in %6.2f s: %7.1f MB/s, %6.1f ms of processor per MB%s\n", what,
         megabytes, wall, megabytes / wall, cpu * 1000.0 / megabytes,
         complete ? "" : "  (BYTES LOST)");
  return megabytes / wall;
}

double DriverThroughput(Caller& caller, size_t bytes) {
  std::string text;
  for (int i = 0; i < 4096; ++i) text += char(i % 95 + 32);
  StartReader(caller, bytes);
  double wall = WallSeconds(), cpu = CpuSeconds();
  for (size_t sent = 0; sent < bytes; ++sent) SendByte(1, uint8_t(text[sent % text.size()]));
  bool complete = AwaitReader(caller);
  return Report("SendByte to a pty reader:", bytes, WallSeconds() - wall, CpuSeconds() - cpu, complete);
}

std::string TextLine() {
  std::string line;
  for (int i = 0; i < 78; ++i) line += char('!' + i);
  return line + "\r\n";
}

double PrintThroughput(Caller& caller, size_t bytes) {
  std::string line = TextLine();
  size_t lines = bytes / line.size();
  StartReader(caller, lines * line.size());
  double wall = WallSeconds(), cpu = CpuSeconds();
  for (size_t i = 0; i < lines; ++i) Print(line);
  bool complete = AwaitReader(caller);
  return Report("Print (80-byte lines) to a pty:", lines * line.size(), WallSeconds() - wall,
                CpuSeconds() - cpu, complete);
}

// The reference: the same lines written with write() into the pty's other
// end in runs of 16 KB, as fast as the line takes them; -1 when bytes were
// lost.
double PlainThroughput(Caller& caller, const char* slave, size_t bytes) {
  int line = open(slave, O_WRONLY | O_NOCTTY | O_CLOEXEC);
  if (line < 0) return -1;
  std::string run;
  while (run.size() < 16384) run += TextLine();
  size_t total = bytes / run.size() * run.size();
  StartReader(caller, total);
  double wall = WallSeconds(), cpu = CpuSeconds();
  bool complete = true;
  for (size_t sent = 0; sent < total && complete; sent += run.size()) {
    for (size_t at = 0; at < run.size() && complete;) {
      ssize_t put = write(line, run.data() + at, run.size() - at);
      complete = put > 0;
      at += put > 0 ? size_t(put) : 0;
    }
  }
  close(line);
  complete = AwaitReader(caller) && complete;
  double rate = Report("Plain writes to the pty:", total, WallSeconds() - wall, CpuSeconds() - cpu, complete);
  return complete ? rate : -1;
}

// A door at a prompt in GetKey; the caller types a key after the wait.
void IdleCost(Caller& caller, int seconds) {
  pid_t typist = fork();
  if (typist == 0) {
    sleep(unsigned(seconds));
    if (write(caller.Master, "x", 1) != 1) _exit(1);
    _exit(0);
  }
  double wall = WallSeconds(), cpu = CpuSeconds();
  uint8_t key = GetKey();
  double spent = CpuSeconds() - cpu, waited = WallSeconds() - wall;
  waitpid(typist, nullptr, 0);
  printf("%-34s %7.1f s waited, %.3f s of processor: %.3f%% of one core (key %c)\n",
         "GetKey idle at a prompt:", waited, spent, spent * 100.0 / waited, key);
  PrintFigure("getkey_idle_percent", spent * 100.0 / waited);
}

// Processor seconds a process has used, from /proc/PID/stat.
double ProcessCpuSeconds(pid_t pid) {
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
  std::istringstream fields(text.substr(text.rfind(')') + 2));
  std::string field;
  double ticks = 0;
  for (int i = 3; i <= 15 && fields >> field; ++i) {
    if (i >= 14) ticks += atof(field.c_str());  // utime and stime
  }
  return ticks / double(sysconf(_SC_CLK_TCK));
}

// The build folder: this program lives in <build>/terminal.
std::string BuildFolder() {
  char path[4096];
  ssize_t n = readlink("/proc/self/exe", path, sizeof path - 1);
  if (n <= 0) return "";
  std::string self(path, size_t(n));
  for (int up = 0; up < 2; ++up) self = self.substr(0, self.rfind('/'));
  return self;
}

// The sample host's environment lines ("NAME=value") from `gthost make`.
std::vector<std::string> MakeSampleHost(const std::string& build, const std::string& folder) {
  std::vector<std::string> env;
  std::string command = build + "/gthost make " + folder + " --speed 38400,14400";
  FILE* made = popen(command.c_str(), "r");
  if (made == nullptr) return env;
  char line[4096];
  while (fgets(line, sizeof line, made) != nullptr) {
    std::string text = line;
    if (text.rfind("export ", 0) != 0) continue;
    size_t equals = text.find('=');
    std::string value = text.substr(equals + 1);
    while (!value.empty() && (value.back() == '\n' || value.back() == '\'')) value.pop_back();
    if (!value.empty() && value.front() == '\'') value.erase(0, 1);
    env.push_back(text.substr(7, equals - 7) + "=" + value);
  }
  pclose(made);
  env.push_back("HOME=" + folder);
  return env;
}

// Whether the door ended within the time given.
bool AwaitDoorEnd(pid_t pid, double seconds) {
  double giveUp = WallSeconds() + seconds;
  while (waitpid(pid, nullptr, WNOHANG) == 0) {
    if (WallSeconds() >= giveUp) return false;
    usleep(10000);
  }
  return true;
}

// The whole door on a pty, left at its main menu; the caller then hangs up.
void IdleDoorCost(int seconds) {
  std::string build = BuildFolder();
  std::string folder = MakeBenchFolder("serial-bench");
  if (folder.empty()) return;
  std::vector<std::string> env = MakeSampleHost(build, folder);
  int master = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (env.empty() || master < 0 || grantpt(master) != 0 || unlockpt(master) != 0) {
    printf("door idle at the main menu: no sample host or pty\n");
    return;
  }
  env.push_back(std::string("NORDA_COM1=") + ptsname(master));
  int keys[2];
  if (pipe2(keys, O_CLOEXEC) != 0) return;
  std::string door = build + "/norda";
  pid_t pid = fork();
  if (pid == 0) {
    std::vector<char*> envp;
    for (std::string& entry : env) envp.push_back(entry.data());
    envp.push_back(nullptr);
    char* argv[] = {door.data(), const_cast<char*>("-"), const_cast<char*>("C:"), nullptr};
    int quiet = open("/dev/null", O_WRONLY);
    dup2(keys[0], 0);
    dup2(quiet, 1);
    dup2(quiet, 2);
    if (chdir(folder.c_str()) != 0) _exit(127);
    execve(door.c_str(), argv, envp.data());
    _exit(127);
  }
  close(keys[0]);
  std::string seen;
  char buffer[4096];
  double giveUp = WallSeconds() + 20;
  while (seen.find(")uit: ") == std::string::npos && WallSeconds() < giveUp) {
    pollfd entry{master, POLLIN, 0};
    if (poll(&entry, 1, 100) <= 0) continue;
    ssize_t n = read(master, buffer, sizeof buffer);
    if (n <= 0) break;
    seen.append(buffer, size_t(n));
  }
  if (seen.find(")uit: ") == std::string::npos) {
    printf("door idle at the main menu: the menu never came\n");
  } else {
    double cpu = ProcessCpuSeconds(pid), wall = WallSeconds();
    sleep(unsigned(seconds));
    double spent = ProcessCpuSeconds(pid) - cpu, waited = WallSeconds() - wall;
    printf("%-34s %7.1f s waited, %.3f s of processor: %.3f%% of one core\n",
           "Door idle at its main menu:", waited, spent, spent * 100.0 / waited);
    PrintFigure("door_idle_percent", spent * 100.0 / waited);
  }
  close(master);  // the caller hangs up; the door ends on the lost carrier
  if (!AwaitDoorEnd(pid, 20)) {
    printf("door idle at the main menu: the door never saw the hang-up; ended it\n");
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
  }
  close(keys[1]);
  std::string cleanup = std::string("rm -rf ") + folder;
  if (system(cleanup.c_str()) != 0) perror("rm");
}

void SetUpDoor(const char* slave) {
  setenv("NORDA_COM1", slave, 1);
  ResetSessionRecords();
  Session.LocalMode = false;
  Session.ComPort = 1;
  Session.TimeAllowed = 1000;
  DosDateTime now = DosNow();
  Session.StartMinute = int16_t(now.Hour * 60 + now.Minute);
  KeyboardUseTestInput();
  InitLocalScreen();
  if (!OpenPort(1, 115200, 8, 1, 'N')) {
    fprintf(stderr, "cannot open com1 (error %d)\n", PortError);
    exit(1);
  }
  SetCtsFlow(1, true);
  Session.LineOpen = true;
}

}  // namespace

int main(int argc, char** argv) {
  const char* usage =
      "serial_bench [MEGABYTES [IDLE-SECONDS [ROUNDS]]]   (defaults 64, 30 and 5; 0 s skips the idle figures)";
  std::vector<std::string> args = BenchArguments(argc, argv, usage);
  size_t megabytes = size_t(CountArgument(args, 0, 64, 1, usage));
  int idleSeconds = int(CountArgument(args, 1, 30, 0, usage));
  int rounds = int(CountArgument(args, 2, 5, 1, usage));
  signal(SIGPIPE, SIG_IGN);
  setvbuf(stdout, nullptr, _IOLBF, 0);
  Caller caller;
  caller.Master = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (caller.Master < 0 || grantpt(caller.Master) != 0 || unlockpt(caller.Master) != 0) {
    perror("pty");
    return 1;
  }
  SetUpDoor(ptsname(caller.Master));
  size_t bytes = megabytes * 1024 * 1024;
  std::vector<double> sendByte, print, plain;
  for (int round = 1; round <= rounds; ++round) {
    printf("round %d\n", round);
    sendByte.push_back(DriverThroughput(caller, bytes));
    print.push_back(PrintThroughput(caller, bytes));
    // A reference run that failed is run again, and never counted.
    double rate = -1;
    for (int tries = 0; tries < 3 && rate < 0; ++tries) rate = PlainThroughput(caller, ptsname(caller.Master), bytes);
    if (rate >= 0) plain.push_back(rate);
  }
  printf("medians of %d rounds: SendByte %.1f MB/s, Print %.1f MB/s, plain writes %.1f MB/s (Print / plain %.2f)\n",
         rounds, Median(sendByte), Median(print), Median(plain), Median(print) / Median(plain));
  PrintFigure("sendbyte_mb_s", Median(sendByte));
  PrintFigure("print_mb_s", Median(print));
  if (!plain.empty()) PrintFigure("plain_mb_s", Median(plain));
  if (idleSeconds > 0) IdleCost(caller, idleSeconds);
  ClosePort(1, true);
  if (idleSeconds > 0) IdleDoorCost(idleSeconds);
  return 0;
}

// Figures for the protocol stand-in: one file sent with ZMODEM through
// DSZ.COM (the relay between the line and lrzsz's sz) to rz on the other
// end of a pty, beside plain sz on the same pty to rz, in the same run,
// each the quickest of three runs.
// Prints the figures; not a test.
#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <termios.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "dosbin/child_process.h"
#include "bench/bench_figures.h"

namespace fs = std::filesystem;

namespace {

void MakeRaw(int fd) {
  termios modes{};
  tcgetattr(fd, &modes);
  cfmakeraw(&modes);
  tcsetattr(fd, TCSANOW, &modes);
}

// The caller's end of a new pty in raw mode; NORDA_COM1 names the other.
int OpenCallerEnd() {
  int master = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (master < 0 || grantpt(master) != 0 || unlockpt(master) != 0) return -1;
  MakeRaw(master);
  setenv("NORDA_COM1", ptsname(master), 1);
  return master;
}

// Seconds from the sender's start until both it and the receiver on the
// caller's end have ended; -1 when either fails.
double TimeTransfer(const std::vector<std::string>& sender, bool senderOnLine,
                    const std::string& from, const std::string& to) {
  int caller = OpenCallerEnd();
  if (caller < 0) return -1;
  int doorEnd = senderOnLine ? open(getenv("NORDA_COM1"), O_RDWR | O_NOCTTY | O_CLOEXEC) : -1;
  if (doorEnd >= 0) MakeRaw(doorEnd);  // before the receiver starts, as the stand-in makes its line
  // The receiver waits first, as a caller does who saw the prompt; the time
  // runs from the sender's start.
  pid_t receiver = StartChild({{"rz", "-y"}, to, caller, caller, -1});
  usleep(300 * 1000);
  double start = WallSeconds();
  pid_t sending = StartChild({sender, from, doorEnd, doorEnd, -1});
  bool timedOut = false;
  int sent = WaitChild(sending, 20, timedOut);
  int received = WaitChild(receiver, timedOut ? 0.01 : 20, timedOut);
  double seconds = WallSeconds() - start;
  close(caller);
  if (doorEnd >= 0) close(doorEnd);
  return sent == 0 && received == 0 ? seconds : -1;
}

// The quickest of three runs: lrzsz on a tty now and then stalls for
// half a minute, which says nothing of the relay; -1 when all three failed.
double QuickestTransfer(const std::vector<std::string>& sender, bool senderOnLine,
                        const std::string& from, const std::string& to) {
  double best = -1;
  for (int run = 0; run < 3; ++run) {
    double seconds = TimeTransfer(sender, senderOnLine, from, to);
    fprintf(stderr, "run %s %.3f\n", sender[0].c_str(), seconds);
    if (seconds > 0 && (best < 0 || seconds < best)) best = seconds;
  }
  return best;
}

}  // namespace

int main(int argc, char** argv) {
  const char* usage = "dsz_bench [MEGABYTES]   (default 8)";
  std::vector<std::string> args = BenchArguments(argc, argv, usage);
  long megabytes = CountArgument(args, 0, 8, 1, usage);
  std::string root = MakeBenchFolder("dsz_bench");
  if (root.empty()) return 1;
  for (const char* folder : {"/WORK", "/THROUGH", "/PLAIN"}) fs::create_directories(root + folder);
  setenv("NORDA_DRIVE_C", root.c_str(), 1);
  {
    std::ofstream packet(root + "/WORK/BENCH.QWK", std::ios::binary);
    uint32_t seed = 12345;
    for (long i = 0; i < megabytes * 1024 * 1024; ++i) {
      seed = seed * 1103515245 + 12345;
      packet.put(static_cast<char>(seed >> 24));
    }
  }
  std::string dsz = std::string(NORDA_BUILD_DIR) + "/dosbin/DSZ.COM";
  std::vector<std::string> dszSend = {dsz, "port", "1", "sp", "115200", "es", "0", "115200",
                                      "ha", "bo", "sz", "BENCH.QWK"};
  double through = QuickestTransfer(dszSend, false, root + "/WORK", root + "/THROUGH");
  double plain = QuickestTransfer({"sz", "BENCH.QWK"}, true, root + "/WORK", root + "/PLAIN");
  printf("ZMODEM send of %ld MB over a pty\n", megabytes);
  printf("  through DSZ.COM  %8.3f s\n", through);
  printf("  plain sz         %8.3f s  (DSZ / sz = %.2f)\n", plain, through / plain);
  // A figure that failed is left out, so that the table shows none.
  if (through > 0) PrintFigure("dsz_s", through);
  if (plain > 0) PrintFigure("sz_s", plain);
  fs::remove_all(root);
  return through > 0 && plain > 0 ? 0 : 1;
}

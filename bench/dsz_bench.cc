// Figures for the protocol stand-in: one file sent with ZMODEM through
// DSZ.COM (the relay between the line and lrzsz's sz) to rz on the other
// end of a pty, beside plain sz on the same pty to rz, in the same run,
// each the quickest of three runs that delivered the file whole.
// Prints the figures; not a test.
#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "bench/bench_figures.h"
#include "dosbin/child_process.h"

namespace fs = std::filesystem;

namespace {

constexpr const char* PacketName = "BENCH.QWK";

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

// Whether the two files hold the same bytes.
bool SameFile(const std::string& one, const std::string& other) {
  std::ifstream a(one, std::ios::binary), b(other, std::ios::binary);
  std::vector<char> left(1 << 16), right(1 << 16);
  while (a && b) {
    a.read(left.data(), std::streamsize(left.size()));
    b.read(right.data(), std::streamsize(right.size()));
    if (a.gcount() != b.gcount() || !std::equal(left.begin(), left.begin() + a.gcount(), right.begin())) {
      return false;
    }
  }
  return a.eof() && b.eof();
}

// Seconds from the sender's start until it has ended with the whole file
// at the receiver on the caller's end; -1 when the transfer failed. The
// sender's end is the door's end of the transfer. Plain sz flushes its tty
// after its last "OO", which on a pty can throw away the sign-off that rz
// then waits ten seconds for: a receiver still waiting a second after the
// sender ended is stopped, and the file it wrote decides.
double TimeTransfer(const std::vector<std::string>& sender, bool senderOnLine,
                    const std::string& from, const std::string& to) {
  std::error_code ignored;
  fs::remove(to + "/" + PacketName, ignored);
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
  bool senderTimedOut = false, receiverWaited = false;
  int sent = WaitChild(sending, 60, senderTimedOut);
  double seconds = WallSeconds() - start;
  int received = WaitChild(receiver, senderTimedOut ? 0.01 : 1, receiverWaited);
  close(caller);
  if (doorEnd >= 0) close(doorEnd);
  bool whole = SameFile(from + "/" + PacketName, to + "/" + PacketName);
  return sent == 0 && (received == 0 || receiverWaited) && whole ? seconds : -1;
}

// The quickest of three transfers that succeeded, of six at most; each run
// is shown, a failed one as such; -1 when fewer than three succeeded.
double QuickestTransfer(const char* what, const std::vector<std::string>& sender, bool senderOnLine,
                        const std::string& from, const std::string& to) {
  double best = -1;
  int good = 0;
  for (int run = 1; run <= 6 && good < 3; ++run) {
    double seconds = TimeTransfer(sender, senderOnLine, from, to);
    if (seconds < 0) {
      printf("  %-16s run %d failed\n", what, run);
      continue;
    }
    printf("  %-16s run %d %8.3f s\n", what, run, seconds);
    ++good;
    if (best < 0 || seconds < best) best = seconds;
  }
  return good == 3 ? best : -1;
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
    std::ofstream packet(root + "/WORK/" + PacketName, std::ios::binary);
    uint32_t seed = 12345;
    for (long i = 0; i < megabytes * 1024 * 1024; ++i) {
      seed = seed * 1103515245 + 12345;
      packet.put(static_cast<char>(seed >> 24));
    }
  }
  std::string dsz = std::string(NORDA_BUILD_DIR) + "/dosbin/DSZ.COM";
  std::vector<std::string> dszSend = {dsz, "port", "1", "sp", "115200", "es", "0", "115200",
                                      "ha", "bo", "sz", PacketName};
  printf("ZMODEM send of %ld MB over a pty\n", megabytes);
  double through = QuickestTransfer("through DSZ.COM", dszSend, false, root + "/WORK", root + "/THROUGH");
  double plain = QuickestTransfer("plain sz", {"sz", PacketName}, true, root + "/WORK", root + "/PLAIN");
  printf("  through DSZ.COM  %8.3f s\n", through);
  printf("  plain sz         %8.3f s  (DSZ / sz = %.2f)\n", plain, through / plain);
  // A figure that failed is left out, so that the table shows none.
  if (through > 0) PrintFigure("dsz_s", through);
  if (plain > 0) PrintFigure("sz_s", plain);
  fs::remove_all(root);
  return through > 0 && plain > 0 ? 0 : 1;
}

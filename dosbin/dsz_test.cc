// DSZ.COM: real transfers through a pty (and an inherited socket) between
// the stand-in on the door's side and lrzsz on the caller's, byte for byte,
// and aborts with Ctrl-X.
#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include "dosbin/child_process.h"
#include "dosbin/standin_harness.h"

namespace {

const std::vector<std::string> LineSettings = {"port", "1", "sp", "38400", "es", "0", "14400",
                                               "ha", "bo"};

std::vector<std::string> DszArgs(const std::vector<std::string>& transfer) {
  std::vector<std::string> args = LineSettings;
  args.insert(args.end(), transfer.begin(), transfer.end());
  return args;
}

// The caller's end of the line: a pty master (DSZ gets the slave) or one end
// of a socket pair (DSZ inherits the other as fd:N).
struct CallerLine {
  int Fd = -1;
  int DoorEnd = -1;  // socket pair only
  int Watched = -1;  // the pty's door side, held open by the test to see the caller's bytes arrive
};

CallerLine OpenPtyLine() {
  CallerLine line;
  line.Fd = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
  EXPECT_GE(line.Fd, 0);
  grantpt(line.Fd);
  unlockpt(line.Fd);
  termios modes{};
  tcgetattr(line.Fd, &modes);
  cfmakeraw(&modes);
  tcsetattr(line.Fd, TCSANOW, &modes);
  setenv("NORDA_COM1", ptsname(line.Fd), 1);
  return line;
}

CallerLine OpenSocketLine() {
  int pair[2];
  EXPECT_EQ(socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pair), 0);
  setenv("NORDA_COM1", ("fd:" + std::to_string(pair[1])).c_str(), 1);
  return {pair[0], pair[1]};
}

// Starts DSZ.COM on the line; the door's end of a socket is passed down only.
pid_t StartDsz(CallerLine& line, const std::vector<std::string>& transfer,
               const std::string& folder) {
  std::vector<std::string> argv = {std::string(DOSBIN_DIR) + "/DSZ.COM"};
  for (const std::string& arg : DszArgs(transfer)) argv.push_back(arg);
  if (line.DoorEnd >= 0) fcntl(line.DoorEnd, F_SETFD, 0);  // inherited by DSZ.COM alone
  pid_t pid = StartChild({argv, folder, -1, -1, 2});
  if (line.DoorEnd >= 0) {
    close(line.DoorEnd);
    line.DoorEnd = -1;
  }
  return pid;
}

// Whether the child still runs; it is left to be collected by Finish.
bool StillRunning(pid_t pid) {
  siginfo_t ended{};
  return waitid(P_PID, static_cast<id_t>(pid), &ended, WEXITED | WNOHANG | WNOWAIT) == 0 && ended.si_pid == 0;
}

// Waits until the caller's first bytes stand on the door's side of the line,
// unread, for the driver to find. The pty's side stays open until the driver
// has taken them (ReleaseWhenTaken): closing a pty's last door-side
// descriptor hangs the caller up. False when the caller ended or a minute
// passed without them.
bool AwaitCallerBytes(CallerLine& line, pid_t caller) {
  if (line.DoorEnd < 0) line.Watched = open(ptsname(line.Fd), O_RDONLY | O_NOCTTY | O_CLOEXEC);
  int doorSide = line.DoorEnd >= 0 ? line.DoorEnd : line.Watched;
  double started = MonotonicSeconds();
  bool arrived = false;
  while (!arrived && MonotonicSeconds() - started < 60 && StillRunning(caller)) {
    pollfd waiting{doorSide, POLLIN, 0};
    arrived = poll(&waiting, 1, 100) > 0 && (waiting.revents & POLLIN);
  }
  return arrived;
}

// Closes the test's own descriptor of the pty's door side once the driver
// has read what waited there, so that the line ends when the driver ends.
void ReleaseWhenTaken(CallerLine& line, pid_t dsz) {
  if (line.Watched < 0) return;
  double started = MonotonicSeconds();
  int waiting = 1;
  while (ioctl(line.Watched, FIONREAD, &waiting) == 0 && waiting > 0 && MonotonicSeconds() - started < 60 &&
         StillRunning(dsz)) {
    usleep(10 * 1000);
  }
  close(line.Watched);
  line.Watched = -1;
}

// Waits for a child, giving -1 when it is still running at the limit.
int Finish(pid_t pid, double limitSeconds) {
  bool timedOut = false;
  int code = WaitChild(pid, limitSeconds, timedOut);
  return timedOut ? -1 : code;
}

// The caller's X- and YMODEM receivers wait up to 30 s for a block rather
// than lrzsz's 10: on a loaded machine its own wait ends in retries, and on
// its retry path the batch receiver can end with a double free.
std::vector<std::string> CallerReceiver(std::vector<std::string> args) {
  args.insert(args.begin() + 1, {"-t", "300"});
  return args;
}

struct TransferCase {
  const char* Name;
  bool DoorSends;
  std::vector<std::string> Transfer;  // DSZ's words after the line settings
  std::vector<std::string> Caller;    // lrzsz on the caller's side
  std::vector<std::string> Files;     // files that must arrive, as DOS names
  bool XmodemPadding = false;         // the receiver gets whole blocks, padded with 1Ah
  bool OverSocket = false;
};

// Tests are listed under the case name, not its bytes.
void PrintTo(const TransferCase& c, std::ostream* out) { *out << c.Name; }

class DszTransfer : public StandinTest, public ::testing::WithParamInterface<TransferCase> {
 protected:
  void SetUp() override {
    StandinTest::SetUp();
    Work = HostPath("NORDA1.WRK");
    Caller = HostPath("CALLER");
    MakeFolder(Work);
    MakeFolder(Caller);
    MakeFolder(HostPath("FILES"));
  }
  std::string Work;
  std::string Caller;
};

TEST_P(DszTransfer, CarriesEveryFileByteForByte) {
  const TransferCase& c = GetParam();
  // ZMODEM is quick; the block-at-a-time protocols get a smaller packet.
  bool zmodem = c.Caller[0] == "rz" || c.Caller[0] == "sz";
  std::string packet = RandomBytes(zmodem ? 70001 : 3001, 3);
  std::string tagged = RandomBytes(3000, 4);
  std::string from = c.DoorSends ? Work : Caller;
  std::string to = c.DoorSends ? Caller : Work;
  WriteBytes(from + "/XXD.QWK", packet);
  WriteBytes(HostPath("FILES/TAGGED.ZIP"), tagged);
  WriteBytes(Work + "/NORDA.LST", "XXD.QWK\r\nC:\\FILES\\TAGGED.ZIP\r\n");
  WriteBytes(from + "/XXD.REP", packet);

  CallerLine line = c.OverSocket ? OpenSocketLine() : OpenPtyLine();
  // The caller starts first, as a caller does who sees the door's prompt:
  // a receiver's start request is waiting on the line before the driver
  // starts (a sender waits for the driver's).
  pid_t caller = StartChild({c.Caller, Caller, line.Fd, line.Fd, 2});
  if (c.DoorSends) {
    ASSERT_TRUE(AwaitCallerBytes(line, caller)) << "the receiver never asked for the start";
  }
  pid_t dsz = StartDsz(line, c.Transfer, Work);
  ReleaseWhenTaken(line, dsz);
  int callerCode = Finish(caller, 90);
  int dszCode = Finish(dsz, 90);
  close(line.Fd);
  EXPECT_EQ(callerCode, 0);
  EXPECT_EQ(dszCode, 0);

  for (const std::string& name : c.Files) {
    SCOPED_TRACE(name);
    std::string expected = name == "TAGGED.ZIP" ? tagged : packet;
    std::string got = ReadBytes(to + "/" + name);
    if (!c.XmodemPadding) {
      EXPECT_TRUE(got == expected) << got.size() << " bytes, not " << expected.size();
      continue;
    }
    ASSERT_GE(got.size(), expected.size());
    EXPECT_EQ(got.size() % 128, 0u);
    EXPECT_TRUE(got.substr(0, expected.size()) == expected);
    EXPECT_EQ(got.substr(expected.size()), std::string(got.size() - expected.size(), '\x1A'));
  }
  // Nothing of the receiving side's staging is left.
  for (const std::string& name : FolderEntries(to)) {
    EXPECT_NE(name.rfind(".norda", 0), 0u) << name;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Protocols, DszTransfer,
    ::testing::Values(
        TransferCase{"SendZmodemList", true, {"sz", "-m", "@C:NORDA.LST"}, {"rz", "-y", "-u"},
                     {"XXD.QWK", "TAGGED.ZIP"}},
        TransferCase{"SendYmodemBatchList", true, {"sb", "@C:NORDA.LST"}, CallerReceiver({"rb", "-y", "-u"}),
                     {"XXD.QWK", "TAGGED.ZIP"}},
        TransferCase{"SendYmodemG", true, {"sb", "-g", "@C:NORDA.LST"}, CallerReceiver({"rb", "-y", "-u"}),
                     {"XXD.QWK", "TAGGED.ZIP"}},
        TransferCase{"SendXmodem", true, {"sx", "XXD.QWK"}, CallerReceiver({"rx", "XXD.QWK"}), {"XXD.QWK"}, true},
        TransferCase{"SendXmodem1K", true, {"sx", "-k", "XXD.QWK"}, CallerReceiver({"rx", "-c", "XXD.QWK"}),
                     {"XXD.QWK"}, true},
        TransferCase{"ReceiveZmodem", false, {"rz", "XXD.REP"}, {"sz", "XXD.REP"}, {"XXD.REP"}},
        TransferCase{"ReceiveYmodemBatch", false, {"rb", "XXD.REP"}, {"sb", "XXD.REP"},
                     {"XXD.REP"}},
        TransferCase{"ReceiveXmodemCrc", false, {"rc", "XXD.REP"}, {"sx", "-k", "XXD.REP"},
                     {"XXD.REP"}, true},
        TransferCase{"ReceiveXmodem", false, {"rx", "XXD.REP"}, {"sx", "XXD.REP"}, {"XXD.REP"},
                     true},
        TransferCase{"SendZmodemOverSocket", true, {"sz", "@C:NORDA.LST"}, {"rz", "-y", "-u"},
                     {"XXD.QWK", "TAGGED.ZIP"}, false, true},
        TransferCase{"ReceiveZmodemOverSocket", false, {"rz", "XXD.REP"}, {"sz", "XXD.REP"},
                     {"XXD.REP"}, false, true}),
    [](const ::testing::TestParamInfo<TransferCase>& caseInfo) { return caseInfo.param.Name; });

// Reads exactly count bytes from the caller's end, waiting up to 10 s.
std::string ReadExactly(int fd, size_t count) {
  std::string got;
  double started = MonotonicSeconds();
  while (got.size() < count && MonotonicSeconds() - started < 10) {
    pollfd in{fd, POLLIN, 0};
    if (poll(&in, 1, 100) <= 0) continue;
    char buffer[256];
    ssize_t n = read(fd, buffer, std::min(sizeof buffer, count - got.size()));
    if (n <= 0) break;
    got.append(buffer, static_cast<size_t>(n));
  }
  return got;
}

// A receiver that throws its input away as it answers can lose the EOT that
// came at once; it then waits for it. The driver sends the unanswered EOT
// again, and the transfer ends well once that one is acknowledged.
TEST_F(StandinTest, DszSendsALostEotAgain) {
  std::string work = HostPath("");
  WriteBytes(work + "/XXD.QWK", RandomBytes(128, 6));
  CallerLine line = OpenSocketLine();
  pid_t dsz = StartDsz(line, {"sx", "XXD.QWK"}, work);
  ASSERT_EQ(write(line.Fd, "C", 1), 1);
  std::string block = ReadExactly(line.Fd, 133);
  ASSERT_EQ(block.size(), 133u);
  EXPECT_EQ(block[0], '\x01');
  ASSERT_EQ(write(line.Fd, "\x06", 1), 1);
  EXPECT_EQ(ReadExactly(line.Fd, 1), "\x04");  // taken as lost: no answer
  EXPECT_EQ(ReadExactly(line.Fd, 1), "\x04") << "the EOT was not sent again";
  ASSERT_EQ(write(line.Fd, "\x06", 1), 1);
  EXPECT_EQ(Finish(dsz, 20), 0);
  close(line.Fd);
}

// The caller gives up: Ctrl-X (ten CAN bytes, then backspaces to clean up),
// or hangs up. Either is a failed transfer, and the driver ends soon.
struct AbortCase {
  const char* Name;
  std::vector<std::string> Transfer;
  bool HangUp;
};

void PrintTo(const AbortCase& c, std::ostream* out) { *out << c.Name; }

class DszAbort : public StandinTest, public ::testing::WithParamInterface<AbortCase> {};

TEST_P(DszAbort, EndsSoonWithAFailure) {
  std::string work = HostPath("NORDA1.WRK");
  MakeFolder(work);
  WriteBytes(work + "/XXD.QWK", RandomBytes(200000, 5));
  CallerLine line = OpenPtyLine();
  pid_t dsz = StartDsz(line, GetParam().Transfer, work);
  double started = MonotonicSeconds();
  bool given = false;
  int code = -1;
  while (!ChildEnded(dsz, code)) {
    ASSERT_LT(MonotonicSeconds() - started, 30) << "DSZ.COM did not end";
    pollfd in{line.Fd, POLLIN, 0};
    if (poll(&in, 1, 20) > 0) {
      char discard[4096];
      if (read(line.Fd, discard, sizeof discard) < 0 && errno == EIO) usleep(20000);
    }
    if (given || MonotonicSeconds() - started < 0.5) continue;
    given = true;
    if (GetParam().HangUp) {
      close(line.Fd);
      line.Fd = -1;
    } else {
      std::string ctrlX = std::string(10, '\x18') + std::string(10, '\x08');
      ASSERT_EQ(write(line.Fd, ctrlX.data(), ctrlX.size()), static_cast<ssize_t>(ctrlX.size()));
    }
  }
  if (line.Fd >= 0) close(line.Fd);
  EXPECT_NE(code, 0);
  for (const std::string& name : FolderEntries(work)) {
    EXPECT_NE(name.rfind(".norda", 0), 0u) << name;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Callers, DszAbort,
    ::testing::Values(AbortCase{"CtrlXWhileSending", {"sz", "XXD.QWK"}, false},
                      AbortCase{"CtrlXWhileReceiving", {"rz", "XXD.REP"}, false},
                      AbortCase{"HangUpWhileSendingXmodem", {"sx", "XXD.QWK"}, true},
                      AbortCase{"HangUpWhileReceiving", {"rz", "XXD.REP"}, true}),
    [](const ::testing::TestParamInfo<AbortCase>& caseInfo) { return caseInfo.param.Name; });

TEST_F(StandinTest, DszRefusesBadCommandLinesAndMissingLines) {
  std::string work = HostPath("");
  WriteBytes(work + "/XXD.QWK", "packet");
  unsetenv("NORDA_COM2");
  EXPECT_EQ(RunStandin("DSZ.COM", {"port", "2", "sp", "38400", "es", "0", "14400", "ha", "bo",
                                   "sz", "XXD.QWK"}, work), 1);
  const std::vector<std::string> refused[] = {
      DszArgs({"sq", "XXD.QWK"}),
      DszArgs({"sx", "A.QWK", "B.QWK"}),
      {"port", "9", "sz", "XXD.QWK"},
      DszArgs({"sx", "-g", "XXD.QWK"}),         // each word takes its own option only
      DszArgs({"rz", "-k", "XXD.REP"}),
      DszArgs({"sz", "-m", "-m", "XXD.QWK"}),
      DszArgs({"rx"}),                          // a receive names its file
      DszArgs({"rb", "A.REP", "B.REP"}),
      DszArgs({"sz", "XXD.QWK", "-m"}),
      {"sp", "38400", "port", "1", "es", "0", "14400", "ha", "bo", "sz", "XXD.QWK"},
      {"port", "1", "sp", "38400", "es", "1", "14400", "ha", "bo", "sz", "XXD.QWK"},
      {"port", "1", "sp", "38400", "es", "0", "14400", "ha", "xon", "sz", "XXD.QWK"},
      {"port", "1", "sp", "38400", "es", "0", "14400", "sz", "XXD.QWK"},
      {"port", "1", "speed", "38400", "es", "0", "14400", "ha", "bo", "sz", "XXD.QWK"},
  };
  for (const std::vector<std::string>& args : refused) {
    SCOPED_TRACE(testing::PrintToString(args));
    EXPECT_EQ(RunStandin("DSZ.COM", args, work), 2);
  }
  // Nothing that exists to send: no transfer is tried.
  EXPECT_EQ(RunStandin("DSZ.COM", DszArgs({"sz", "NONE.QWK"}), work), 1);
}

}  // namespace

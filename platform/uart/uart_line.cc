// The host line of an emulated UART: opening it from NORDA_COMn, raw mode and
// speed, modem lines, chunked writes, reads when the door waits, hang-up.
#include "platform/uart/uart_line.h"

#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>

#include <climits>
#include <cstring>
#include <cstdlib>

#include "platform/wait/wait.h"

namespace {

constexpr size_t ReadChunkBytes = 4096;
constexpr int FlushWaitMs = 1000;  // a closing line's last bytes get this long to leave

// Fd alone does not tell: a handed descriptor keeps its number after LoseLine, and only HungUp
// then stops further reads and writes.
bool HasDescriptor(const UartLine& line) {
  return line.Fd >= 0 && !line.HungUp &&
         (line.Kind == LineKind::SerialTty || line.Kind == LineKind::Pty ||
          line.Kind == LineKind::Descriptor);
}

// Input is watched only while the door listens and the chip has used up what it got. Otherwise
// unread bytes would end each poll at once; this way they stay in the kernel. Call this after a
// change to Listening, Incoming or OutgoingCount that may change the events.
void UpdateWatch(UartLine& line, const UartChip& chip) {
  short events = 0;
  if (HasDescriptor(line)) {
    if (line.Listening && ChipWantsInput(chip)) events |= POLLIN;
    if (chip.OutgoingCount != 0) events |= POLLOUT;
  }
  if (events == line.Watched) return;
  if (events == 0) {
    WaitForget(line.Fd);
  } else {
    WaitWatch(line.Fd, events);
  }
  line.Watched = events;
}

// CTS, DSR and DCD as the line gives them, in MSR bit positions.
uint8_t ModemInputs(const UartLine& line) {
  switch (line.Kind) {
    case LineKind::Pty:
      return line.HungUp ? (MsrCts | MsrDsr) : (MsrCts | MsrDsr | MsrDcd);
    case LineKind::Descriptor:
      if (line.HungUp) return MsrCts | MsrDsr;  // bytes for a dead line vanish: none wait
      // A line that takes no more bytes shows as CTS down, so a driver that heeds CTS pauses until
      // LineFlush has emptied the rest.
      return uint8_t((line.Blocked ? 0 : MsrCts) | MsrDsr | MsrDcd);
    case LineKind::SerialTty: {
      int bits = 0;
      if (line.Fd < 0 || ioctl(line.Fd, TIOCMGET, &bits) != 0) return 0;
      return uint8_t(((bits & TIOCM_CTS) ? MsrCts : 0) | ((bits & TIOCM_DSR) ? MsrDsr : 0) |
                     ((bits & TIOCM_RI) ? 0x40 : 0) | ((bits & TIOCM_CD) ? MsrDcd : 0));
    }
    default:
      return 0;
  }
}

void FollowModemInputs(UartLine& line, UartChip& chip) {
  if (line.Kind == LineKind::Test) return;  // the test sets them
  ChipSetModemInputs(chip, ModemInputs(line));
}

void SetModemLine(int fd, int bit, bool on) {
  ioctl(fd, on ? TIOCMBIS : TIOCMBIC, &bit);
}

// The watch is dropped before the close, since the descriptor number may be reused. A descriptor
// the line does not own stays open. HungUp is set before the modem inputs are read again, as they
// depend on it: DCD falls on a pty or handed line.
void LoseLine(UartLine& line, UartChip& chip) {
  if (line.Fd >= 0) {
    if (line.Watched != 0) WaitForget(line.Fd);
    if (line.OwnsFd) close(line.Fd);
    if (line.OwnsFd) line.Fd = -1;
  }
  line.Watched = 0;
  line.HungUp = true;
  line.Blocked = false;
  chip.OutgoingCount = 0;
  ChipSetTxRoom(chip, true);  // bytes for a dead line simply vanish
  FollowModemInputs(line, chip);
}

// Before a serial port's DTR falls, what was sent must have left: the bytes
// collected here, then the kernel's output queue, given the time its length
// needs at the line's speed and a second more.
void DrainTty(UartLine& line, UartChip& chip) {
  LineFlushWait(line, chip);
  int queued = 0;
  if (!HasDescriptor(line) || ioctl(line.Fd, TIOCOUTQ, &queued) != 0) return;
  uint32_t speed = ChipSpeed(chip) == 0 ? 9600 : ChipSpeed(chip);
  // A byte is taken as ten bits on the wire, with its start and stop bits. 960 queued bytes at
  // 9600 bit/s need 1000 ms, so the limit is 2000 ms from now.
  int64_t until = LineClockMs() + int64_t(queued) * 10 * 1000 / speed + FlushWaitMs;
  while (queued > 0 && LineClockMs() < until) {
    poll(nullptr, 0, 10);
    if (ioctl(line.Fd, TIOCOUTQ, &queued) != 0) return;
  }
}

// A pty has no modem lines: its output speed set to B0 is the hang-up that a
// host holding the other end (or another descriptor of this side) can see.
void SignalPtyHangUp(int fd) {
  termios mode{};
  if (tcgetattr(fd, &mode) != 0) return;
  cfsetospeed(&mode, B0);
  tcsetattr(fd, TCSANOW, &mode);
}

// Dropping DTR hangs up: a pty or a socket is closed down for the peer.
void HangUp(UartLine& line, UartChip& chip) {
  // Collected bytes go first, because LoseLine throws away what is left. The flush can itself lose
  // the line, hence the descriptor checks that follow.
  LineFlushWait(line, chip);
  bool ptyLine = line.Kind == LineKind::Pty || (line.Kind == LineKind::Descriptor && !line.IsSocket);
  if (HasDescriptor(line) && ptyLine && isatty(line.Fd)) SignalPtyHangUp(line.Fd);
  if (HasDescriptor(line) && line.Kind == LineKind::Descriptor) {
    // LoseLine closes only what the line owns, so ownership is taken here to make it close the
    // descriptor. For a socket the shutdown already tells the peer, and the descriptor stays open.
    if (shutdown(line.Fd, SHUT_RDWR) != 0) line.OwnsFd = true;  // not a socket: close it
  }
  if (line.Fd >= 0) LoseLine(line, chip);
}

void ReadLine(UartLine& line, UartChip& chip) {
  uint8_t buffer[ReadChunkBytes];
  // Call this only when poll has reported input or a hang-up: a result of 0 counts as the end of
  // the line, and with VMIN and VTIME at 0 an idle terminal may return 0 too.
  ssize_t got = read(line.Fd, buffer, sizeof buffer);
  if (got > 0) {
    ChipReceive(chip, buffer, size_t(got));
  } else if (got == 0 || (errno != EAGAIN && errno != EINTR)) {
    LoseLine(line, chip);  // end of file, or EIO from a pty whose master has gone
  }
}

speed_t NearestSpeed(uint32_t speed) {
  static const struct {
    uint32_t Rate;
    speed_t Code;
  } table[] = {{50, B50},       {75, B75},       {110, B110},     {134, B134},
               {150, B150},     {300, B300},     {600, B600},     {1200, B1200},
               {2400, B2400},   {4800, B4800},   {9600, B9600},   {19200, B19200},
               {38400, B38400}, {57600, B57600}, {115200, B115200}};
  // The last entry not above the speed wins, so the table must stay in ascending order: 14400
  // gives B9600 and 28800 gives B19200. A speed below 50, including 0, keeps B9600.
  speed_t best = B9600;
  for (const auto& entry : table) {
    if (entry.Rate <= speed) best = entry.Code;
  }
  return best;
}

void MakeRaw(int fd) {
  termios mode{};
  if (tcgetattr(fd, &mode) != 0) return;
  cfmakeraw(&mode);
  // CLOCAL keeps the terminal usable without carrier; the program learns of carrier through MSR
  // instead.
  mode.c_cflag |= CLOCAL | CREAD;
  mode.c_cc[VMIN] = 0;
  mode.c_cc[VTIME] = 0;
  tcsetattr(fd, TCSANOW, &mode);
}

std::string LineSideOf(int port) {
  std::string name = "NORDA_COM" + std::to_string(port);
  const char* value = getenv(name.c_str());
  return value == nullptr ? "" : value;
}

// The descriptor of "fd:N"; -1 for anything else.
int HandedDescriptor(const std::string& lineSide) {
  if (lineSide.rfind("fd:", 0) != 0) return -1;
  char* end = nullptr;
  long fd = strtol(lineSide.c_str() + 3, &end, 10);
  // "fd:7" gives 7, while "fd:", "fd:7x" and "fd:-1" are refused.
  if (end == lineSide.c_str() + 3 || *end != '\0' || fd < 0 || fd > INT_MAX) return -1;
  return int(fd);
}

// Each early return leaves the line as LineOpen reset it, and Kind then decides whether the chip
// is present.
void OpenFromEnvironment(UartLine& line, int port) {
  std::string lineSide = LineSideOf(port);
  if (lineSide.empty()) return;
  if (lineSide.rfind("fd:", 0) == 0) {
    int fd = HandedDescriptor(lineSide);
    if (fd < 0) return;
    int flags = fcntl(int(fd), F_GETFL);
    if (flags < 0) return;
    // Reads and writes must not block the emulated machine. The flag belongs to the open file, so
    // duplicates of the descriptor held elsewhere become non-blocking too.
    fcntl(int(fd), F_SETFL, flags | O_NONBLOCK);
    line.Fd = int(fd);
    line.Kind = LineKind::Descriptor;
  } else {
    int fd = open(lineSide.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return;
    if (!isatty(fd)) {
      close(fd);
      return;
    }
    int bits = 0;
    line.Fd = fd;
    line.OwnsFd = true;
    // A pty refuses TIOCMGET, which tells it from a real serial port.
    line.Kind = ioctl(fd, TIOCMGET, &bits) == 0 ? LineKind::SerialTty : LineKind::Pty;
  }
  struct stat info {};
  line.IsSocket = fstat(line.Fd, &info) == 0 && S_ISSOCK(info.st_mode);
  if (isatty(line.Fd)) MakeRaw(line.Fd);
}

}  // namespace

int64_t LineClockMs() {
  timespec now{};
  // The coarse clock is cheap enough to ask for every transmitted byte, and changes to the wall
  // clock do not move it.
  clock_gettime(CLOCK_MONOTONIC_COARSE, &now);
  return int64_t(now.tv_sec) * 1000 + now.tv_nsec / 1000000;
}

std::vector<int> UartHandedLines() {
  std::vector<int> lines;
  for (int port = 1; port <= 4; ++port) {
    int fd = HandedDescriptor(LineSideOf(port));
    if (fd >= 0) lines.push_back(fd);
  }
  return lines;
}

void LineOpen(UartLine& line, UartChip& chip, int port) {
  // The old state is overwritten, not closed, so an open line must go through LineClose first.
  line = UartLine();
  OpenFromEnvironment(line, port);
  chip.Present = line.Kind != LineKind::Absent;
  FollowModemInputs(line, chip);
  chip.Msr &= ~MsrDeltas;  // the lines as they were at power-on
  UpdateWatch(line, chip);
}

void LineOpenTest(UartLine& line, UartChip& chip) {
  LineClose(line);
  line.Kind = LineKind::Test;
  chip.Present = true;
  ChipSetModemInputs(chip, MsrCts | MsrDsr | MsrDcd);
  chip.Msr &= ~MsrDeltas;
}

void LineClose(UartLine& line) {
  if (line.Fd >= 0) {
    if (line.Watched != 0) WaitForget(line.Fd);
    if (line.OwnsFd) close(line.Fd);
  }
  line = UartLine();
}

void LineFlush(UartLine& line, UartChip& chip) {
  const uint8_t* out = chip.OutgoingSpace.data();
  size_t& count = chip.OutgoingCount;
  if (line.Kind == LineKind::Test) {
    line.TestSent.append(out, out + count);
    count = 0;
    ChipSetTxRoom(chip, !line.TestHeld);
    return;
  }
  if (!HasDescriptor(line)) {
    count = 0;
    ChipSetTxRoom(chip, true);
    return;
  }
  size_t sent = 0;
  while (sent < count) {
    // MSG_NOSIGNAL turns a vanished peer into an error return; without it SIGPIPE could end the
    // program.
    ssize_t put = line.IsSocket ? send(line.Fd, out + sent, count - sent, MSG_NOSIGNAL)
                                : write(line.Fd, out + sent, count - sent);
    if (put > 0) {
      sent += size_t(put);
    } else if (put < 0 && errno == EINTR) {
      continue;
    } else if (put < 0 && errno == EAGAIN) {
      break;
    } else {
      // LoseLine sets OutgoingCount to 0, and count refers to it, so going on would make count -
      // sent wrap around.
      LoseLine(line, chip);
      return;
    }
  }
  // The unsent rest moves to the front: with 100 bytes collected and 60 sent, 40 stay and count
  // becomes 40.
  memmove(chip.OutgoingSpace.data(), out + sent, count - sent);
  count -= sent;
  bool wasBlocked = line.Blocked;
  line.Blocked = count != 0;
  // The rest starts a new age, so the next transmitted byte does not try a slow line again at
  // once.
  if (count != 0 && sent > 0) line.FirstCollectedMs = LineClockMs();
  if (wasBlocked != line.Blocked) FollowModemInputs(line, chip);
  // With a full chunk still waiting, THR stays full and the driver gets no transmitter-empty
  // interrupt until a later flush makes room.
  ChipSetTxRoom(chip, count < LineChunkBytes);
  UpdateWatch(line, chip);
}

void LineFlushWait(UartLine& line, UartChip& chip) {
  int64_t until = LineClockMs() + FlushWaitMs;
  LineFlush(line, chip);
  // LineFlush may lose the line, so the descriptor is checked on every turn. Bytes left when the
  // time is up remain collected.
  while (HasDescriptor(line) && chip.OutgoingCount != 0 && LineClockMs() < until) {
    pollfd entry{line.Fd, POLLOUT, 0};
    poll(&entry, 1, 50);
    LineFlush(line, chip);
  }
}

// Runs after a byte entered OutgoingSpace. Bytes are gathered to save system calls and leave when
// the chunk is full or the first has reached LineFlushAgeMs. Giving room back sets THR empty
// again, which brings the driver's next interrupt.
void LineTransmitted(UartLine& line, UartChip& chip) {
  size_t collected = chip.OutgoingCount;
  if (line.Kind == LineKind::Test) {
    LineFlush(line, chip);
    return;
  }
  if (collected == 1) {
    line.FirstCollectedMs = LineClockMs();
    ChipSetTxRoom(chip, true);
    // The first byte turns on POLLOUT, so a chunk that never fills still leaves through
    // LineService. Later bytes do not change the watch.
    UpdateWatch(line, chip);
    return;
  }
  if (collected >= LineChunkBytes || LineClockMs() - line.FirstCollectedMs >= LineFlushAgeMs) {
    LineFlush(line, chip);
  } else {
    ChipSetTxRoom(chip, true);
  }
}

void LineAfterReceive(UartLine& line, UartChip& chip) {
  // With input already watched there is nothing to add, which keeps this cheap.
  if (line.Watched & POLLIN) return;
  UpdateWatch(line, chip);
}

void LineSetListening(UartLine& line, UartChip& chip, bool listening) {
  if (line.Listening == listening) return;
  line.Listening = listening;
  UpdateWatch(line, chip);
}

void LineAfterModemControl(UartLine& line, UartChip& chip, uint8_t oldMcr) {
  uint8_t changed = oldMcr ^ chip.Mcr;
  if (!changed || !HasDescriptor(line)) return;
  bool dtrDropped = (changed & McrDtr) && !(chip.Mcr & McrDtr);
  if (line.Kind == LineKind::SerialTty) {
    if (dtrDropped) DrainTty(line, chip);
    // Draining may have found the line dead and closed it, so the descriptor is checked again
    // before the modem lines are set.
    if (!HasDescriptor(line)) return;
    if (changed & McrDtr) SetModemLine(line.Fd, TIOCM_DTR, chip.Mcr & McrDtr);
    if (changed & McrRts) SetModemLine(line.Fd, TIOCM_RTS, chip.Mcr & McrRts);
    return;
  }
  if (dtrDropped) HangUp(line, chip);
}

void LineApplySettings(UartLine& line, const UartChip& chip) {
  if (!HasDescriptor(line) || !isatty(line.Fd)) return;
  termios mode{};
  if (tcgetattr(line.Fd, &mode) != 0) return;
  cfmakeraw(&mode);
  mode.c_cflag |= CLOCAL | CREAD;
  mode.c_cflag &= ~(CSIZE | CSTOPB | PARENB | PARODD | CMSPAR);
  static const tcflag_t sizes[] = {CS5, CS6, CS7, CS8};
  // LCR 03h gives 8 data bits, no parity and one stop bit; 1Ah gives 7 data bits with even parity.
  mode.c_cflag |= sizes[chip.Lcr & 0x03];
  if (chip.Lcr & 0x04) mode.c_cflag |= CSTOPB;
  if (chip.Lcr & 0x08) {
    mode.c_cflag |= PARENB;
    if (!(chip.Lcr & 0x10)) mode.c_cflag |= PARODD;  // odd, or mark when stuck
    if (chip.Lcr & 0x20) mode.c_cflag |= CMSPAR;
  }
  mode.c_cc[VMIN] = 0;
  mode.c_cc[VTIME] = 0;
  speed_t speed = NearestSpeed(ChipSpeed(chip));
  cfsetispeed(&mode, speed);
  cfsetospeed(&mode, speed);
  tcsetattr(line.Fd, TCSANOW, &mode);
}

void LineService(UartLine& line, UartChip& chip) {
  if (!HasDescriptor(line)) return;
  // The events are fetched before the flush, which may lose the line and set Fd to -1.
  short events = WaitLastEvents(line.Fd);
  if (chip.OutgoingCount != 0) LineFlush(line, chip);
  // After a hang-up the rest is read at once, so that the poll stops reporting it.
  bool hangUp = events & (POLLHUP | POLLERR);
  if (HasDescriptor(line) && (((events & POLLIN) && ChipWantsInput(chip)) || hangUp)) {
    ReadLine(line, chip);
  }
  // A change of a serial port's modem lines is no poll event, so they are asked for on each
  // service.
  if (line.Kind == LineKind::SerialTty) FollowModemInputs(line, chip);
  if (HasDescriptor(line)) UpdateWatch(line, chip);
}

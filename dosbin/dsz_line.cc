// Opening and closing the line behind NORDA_COM<n>.
#include "dosbin/dsz_line.h"

#include <cstdlib>
#include <fcntl.h>
#include <termios.h>
#include <unistd.h>

namespace {

speed_t SpeedConstant(long bitsPerSecond) {
  switch (bitsPerSecond) {
    case 300: return B300;
    case 1200: return B1200;
    case 2400: return B2400;
    case 4800: return B4800;
    case 9600: return B9600;
    case 19200: return B19200;
    case 38400: return B38400;
    case 57600: return B57600;
    case 115200: return B115200;
    // B0 marks a speed without a constant. Set on a terminal it would mean hang up, so MakeRaw
    // must not pass it on.
    default: return B0;
  }
}

void MakeRaw(int fd, long speed, const std::string& handshake) {
  termios modes{};
  if (tcgetattr(fd, &modes) != 0) return;
  cfmakeraw(&modes);
  // CLOCAL ignores the modem's carrier signal, so a line without carrier still works; CREAD turns
  // the receiver on.
  modes.c_cflag |= CLOCAL | CREAD;
  if (handshake == "bo") {
    modes.c_cflag |= CRTSCTS;
  } else {
    modes.c_cflag &= ~CRTSCTS;
  }
  // A read is satisfied by a single byte, with no timer holding it back to gather more.
  modes.c_cc[VMIN] = 1;
  modes.c_cc[VTIME] = 0;
  speed_t constant = SpeedConstant(speed);
  // A speed not in the table, such as 14400, leaves the line at the speed it already has.
  if (constant != B0) cfsetspeed(&modes, constant);
  tcsetattr(fd, TCSANOW, &modes);
}

}  // namespace

bool OpenLine(int port, long speed, const std::string& handshake, DszLine& line,
              std::string& error) {
  std::string variable = "NORDA_COM" + std::to_string(port);
  const char* value = getenv(variable.c_str());
  if (value == nullptr || *value == '\0') {
    error = "COM" + std::to_string(port) + " has no line (" + variable + " is not set)";
    return false;
  }
  std::string where = value;
  // "fd:7" names descriptor 7, already open in this process; any other value is a path to open.
  if (where.rfind("fd:", 0) == 0) {
    char* end = nullptr;
    long fd = strtol(where.c_str() + 3, &end, 10);
    if (*end != '\0' || fd < 0 || fcntl(static_cast<int>(fd), F_GETFD) < 0) {
      error = variable + "=" + where + " is no open descriptor";
      return false;
    }
    line.Fd = static_cast<int>(fd);
    line.Inherited = true;
  } else {
    // O_NOCTTY keeps the line from becoming our controlling terminal, and O_NONBLOCK keeps the
    // open from waiting for carrier.
    line.Fd = open(where.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (line.Fd < 0) {
      error = "cannot open " + where;
      return false;
    }
  }
  // Status flags belong to the open file, shared with whoever passed the descriptor on, so they
  // are saved before the change for CloseLine to put back.
  line.SavedStatusFlags = fcntl(line.Fd, F_GETFL);
  line.SavedDescriptorFlags = fcntl(line.Fd, F_GETFD);
  fcntl(line.Fd, F_SETFL, line.SavedStatusFlags | O_NONBLOCK);
  // The tool must not hold the line: it talks through the driver.
  fcntl(line.Fd, F_SETFD, line.SavedDescriptorFlags | FD_CLOEXEC);
  line.IsTerminal = isatty(line.Fd) != 0;
  if (line.IsTerminal) MakeRaw(line.Fd, speed, handshake);
  return true;
}

void CloseLine(DszLine& line) {
  if (line.Fd < 0) return;
  // Nothing waits here for the last bytes: what the relay wrote is the
  // line's already. A pty keeps it for its other side to read after this
  // side closes, a serial port sends out its queue on the last close, and
  // tcdrain would wait for ever on a reader that stopped.
  if (line.Inherited) {
    fcntl(line.Fd, F_SETFL, line.SavedStatusFlags);
    fcntl(line.Fd, F_SETFD, line.SavedDescriptorFlags);
  } else {
    close(line.Fd);
  }
  line.Fd = -1;
}

// Relaying a telnet connection and the door's line through libtelnet.
#include "tools/gthost/telnet_line.h"

#include <libtelnet.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <ctime>
#include <string>

#include "tools/gthost/host_files.h"

namespace gthost {

namespace {

// What this side agrees to: binary and suppress-go-ahead both ways, its own
// echo; libtelnet refuses every option not listed.
const telnet_telopt_t kOptions[] = {
    {TELNET_TELOPT_BINARY, TELNET_WILL, TELNET_DO},
    {TELNET_TELOPT_SGA, TELNET_WILL, TELNET_DO},
    {TELNET_TELOPT_ECHO, TELNET_WILL, TELNET_DONT},
    {-1, 0, 0},
};

constexpr time_t kAnswerWaitSeconds = 3;

// The caller's data as the door should get it.
void ToDoor(TelnetLine& line, const char* data, std::size_t n) {
  for (std::size_t i = 0; i < n; ++i) {
    const char c = data[i];
    const bool dropped = !line.callerSendsBinary && line.afterCallerCr && (c == '\0' || c == '\n');
    line.afterCallerCr = c == '\r';
    if (!dropped) line.toDoor += c;
  }
}

void OnEvent(telnet_t*, telnet_event_t* ev, void* user) {
  TelnetLine& line = *static_cast<TelnetLine*>(user);
  switch (ev->type) {
    case TELNET_EV_DATA:
      ToDoor(line, ev->data.buffer, ev->data.size);
      break;
    case TELNET_EV_SEND:
      line.toCaller.append(ev->data.buffer, ev->data.size);
      break;
    case TELNET_EV_WILL:
    case TELNET_EV_WONT:
      if (ev->neg.telopt == TELNET_TELOPT_BINARY) line.callerSendsBinary = ev->type == TELNET_EV_WILL;
      break;
    case TELNET_EV_DO:
    case TELNET_EV_DONT:
      if (ev->neg.telopt != TELNET_TELOPT_BINARY) break;
      line.weSendBinary = ev->type == TELNET_EV_DO;
      line.binaryAnswered = true;
      break;
    default:
      break;
  }
}

void CloseFd(int& fd) {
  if (fd >= 0) close(fd);
  fd = -1;
}

// Writes out what the telnet state holds for each side still there.
void Flush(TelnetLine& line, int conn, int doorLine) {
  if (doorLine >= 0) WriteAll(doorLine, line.toDoor.data(), line.toDoor.size());
  if (conn >= 0) WriteAll(conn, line.toCaller.data(), line.toCaller.size());
  line.toDoor.clear();
  line.toCaller.clear();
}

}  // namespace

void StartTelnet(TelnetLine& line) {
  line.telnet = telnet_init(kOptions, OnEvent, 0, &line);
  for (unsigned char cmd : {TELNET_WILL, TELNET_DO})
    for (unsigned char opt : {TELNET_TELOPT_BINARY, TELNET_TELOPT_SGA}) telnet_negotiate(line.telnet, cmd, opt);
  telnet_negotiate(line.telnet, TELNET_WILL, TELNET_TELOPT_ECHO);
}

void EndTelnet(TelnetLine& line) {
  telnet_free(line.telnet);
  line.telnet = nullptr;
}

void TelnetFromCaller(TelnetLine& line, const char* data, std::size_t n) { telnet_recv(line.telnet, data, n); }

// A lone CR of the door's goes out as CR NUL unless this side sends binary.
void TelnetFromDoor(TelnetLine& line, const char* data, std::size_t n) {
  if (line.weSendBinary) {
    telnet_send(line.telnet, data, n);
    return;
  }
  std::string out;
  for (std::size_t i = 0; i < n; ++i) {
    out += data[i];
    if (data[i] == '\r' && (i + 1 == n || data[i + 1] != '\n')) out += '\0';
  }
  telnet_send(line.telnet, out.data(), out.size());
}

int RelayTelnet(int conn, int doorLine, pid_t door) {
  TelnetLine line;
  StartTelnet(line);
  Flush(line, conn, doorLine);

  // The caller takes binary as soon as it answers DO, while bytes this side
  // sent before the answer came were still in plain form: the door's output
  // waits for the answer (a caller that never answers is waited for a while).
  const time_t answerDeadline = time(nullptr) + kAnswerWaitSeconds;
  int status = 0;
  char buf[4096];
  for (;;) {
    if (waitpid(door, &status, WNOHANG) == door) break;
    const bool doorFlows = line.binaryAnswered || time(nullptr) >= answerDeadline;
    pollfd fds[2] = {{conn, POLLIN, 0}, {doorFlows ? doorLine : -1, POLLIN, 0}};
    if (poll(fds, 2, 20) < 0 && errno != EINTR) break;
    if (conn >= 0 && (fds[0].revents & (POLLIN | POLLHUP | POLLERR))) {
      const ssize_t n = read(conn, buf, sizeof buf);
      if (n > 0) {
        TelnetFromCaller(line, buf, static_cast<std::size_t>(n));
      } else if (n == 0 || errno != EINTR) {
        CloseFd(conn);  // the caller left: the line drops
        CloseFd(doorLine);
      }
    }
    if (doorLine >= 0 && (fds[1].revents & (POLLIN | POLLHUP | POLLERR))) {
      const ssize_t n = read(doorLine, buf, sizeof buf);
      if (n > 0) {
        TelnetFromDoor(line, buf, static_cast<std::size_t>(n));
      } else if (n == 0 || errno != EINTR) {
        CloseFd(doorLine);  // the door hung up
        if (conn >= 0) shutdown(conn, SHUT_RDWR);
        CloseFd(conn);
      }
    }
    Flush(line, conn, doorLine);
  }
  // What the door wrote just before it ended still goes to the caller.
  if (doorLine >= 0 && conn >= 0) {
    ssize_t n;
    while ((n = recv(doorLine, buf, sizeof buf, MSG_DONTWAIT)) > 0) {
      TelnetFromDoor(line, buf, static_cast<std::size_t>(n));
      Flush(line, conn, doorLine);
    }
  }
  EndTelnet(line);
  CloseFd(conn);
  CloseFd(doorLine);
  return status;
}

}  // namespace gthost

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

struct Relay {
  int conn = -1;
  int doorLine = -1;
  bool callerSendsBinary = false;  // the caller said WILL BINARY
  bool weSendBinary = false;       // the caller said DO BINARY
  bool binaryAnswered = false;     // ... or DONT: the door's output may flow
  bool afterCallerCr = false;      // the caller's last data byte was a CR
};

// The caller's data as the door should get it.
void ToDoor(Relay& r, const char* data, std::size_t n) {
  if (r.doorLine < 0) return;
  std::string out;
  for (std::size_t i = 0; i < n; ++i) {
    const char c = data[i];
    const bool dropped = !r.callerSendsBinary && r.afterCallerCr && (c == '\0' || c == '\n');
    r.afterCallerCr = c == '\r';
    if (!dropped) out += c;
  }
  WriteAll(r.doorLine, out.data(), out.size());
}

void OnEvent(telnet_t*, telnet_event_t* ev, void* user) {
  Relay& r = *static_cast<Relay*>(user);
  switch (ev->type) {
    case TELNET_EV_DATA:
      ToDoor(r, ev->data.buffer, ev->data.size);
      break;
    case TELNET_EV_SEND:
      if (r.conn >= 0) WriteAll(r.conn, ev->data.buffer, ev->data.size);
      break;
    case TELNET_EV_WILL:
    case TELNET_EV_WONT:
      if (ev->neg.telopt == TELNET_TELOPT_BINARY) r.callerSendsBinary = ev->type == TELNET_EV_WILL;
      break;
    case TELNET_EV_DO:
    case TELNET_EV_DONT:
      if (ev->neg.telopt != TELNET_TELOPT_BINARY) break;
      r.weSendBinary = ev->type == TELNET_EV_DO;
      r.binaryAnswered = true;
      break;
    default:
      break;
  }
}

// The door's bytes toward the caller: a lone CR as CR NUL unless binary.
void ToCaller(telnet_t* t, const Relay& r, const char* data, std::size_t n) {
  if (r.weSendBinary) {
    telnet_send(t, data, n);
    return;
  }
  std::string out;
  for (std::size_t i = 0; i < n; ++i) {
    out += data[i];
    if (data[i] == '\r' && (i + 1 == n || data[i + 1] != '\n')) out += '\0';
  }
  telnet_send(t, out.data(), out.size());
}

void CloseFd(int& fd) {
  if (fd >= 0) close(fd);
  fd = -1;
}

}  // namespace

int RelayTelnet(int conn, int doorLine, pid_t door) {
  Relay r;
  r.conn = conn;
  r.doorLine = doorLine;
  telnet_t* t = telnet_init(kOptions, OnEvent, 0, &r);
  for (unsigned char cmd : {TELNET_WILL, TELNET_DO})
    for (unsigned char opt : {TELNET_TELOPT_BINARY, TELNET_TELOPT_SGA}) telnet_negotiate(t, cmd, opt);
  telnet_negotiate(t, TELNET_WILL, TELNET_TELOPT_ECHO);

  // The caller takes binary as soon as it answers DO, while bytes this side
  // sent before the answer came were still in plain form: the door's output
  // waits for the answer (a caller that never answers is waited for a while).
  const time_t answerDeadline = time(nullptr) + kAnswerWaitSeconds;
  int status = 0;
  char buf[4096];
  for (;;) {
    if (waitpid(door, &status, WNOHANG) == door) break;
    const bool doorFlows = r.binaryAnswered || time(nullptr) >= answerDeadline;
    pollfd fds[2] = {{r.conn, POLLIN, 0}, {doorFlows ? r.doorLine : -1, POLLIN, 0}};
    if (poll(fds, 2, 20) < 0 && errno != EINTR) break;
    if (r.conn >= 0 && (fds[0].revents & (POLLIN | POLLHUP | POLLERR))) {
      const ssize_t n = read(r.conn, buf, sizeof buf);
      if (n > 0) {
        telnet_recv(t, buf, static_cast<std::size_t>(n));
      } else if (n == 0 || errno != EINTR) {
        CloseFd(r.conn);  // the caller left: the line drops
        CloseFd(r.doorLine);
      }
    }
    if (r.doorLine >= 0 && (fds[1].revents & (POLLIN | POLLHUP | POLLERR))) {
      const ssize_t n = read(r.doorLine, buf, sizeof buf);
      if (n > 0) {
        ToCaller(t, r, buf, static_cast<std::size_t>(n));
      } else if (n == 0 || errno != EINTR) {
        CloseFd(r.doorLine);  // the door hung up
        if (r.conn >= 0) shutdown(r.conn, SHUT_RDWR);
        CloseFd(r.conn);
      }
    }
  }
  // What the door wrote just before it ended still goes to the caller.
  if (r.doorLine >= 0 && r.conn >= 0) {
    ssize_t n;
    while ((n = recv(r.doorLine, buf, sizeof buf, MSG_DONTWAIT)) > 0) ToCaller(t, r, buf, static_cast<std::size_t>(n));
  }
  telnet_free(t);
  CloseFd(r.conn);
  CloseFd(r.doorLine);
  return status;
}

}  // namespace gthost

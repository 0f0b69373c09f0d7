// The relay loop between the line and the transfer tool.
#include "dosbin/dsz_relay.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdint>
#include <poll.h>
#include <string>
#include <unistd.h>

#include "dosbin/child_process.h"

namespace {

constexpr size_t QueueLimit = 64 * 1024;  // bytes held for one direction
constexpr size_t ReadSize = 64 * 1024;    // as much as a queue takes at once
constexpr int PollMilliseconds = 50;     // the limits are looked at this often

// Why a watched send's bytes are held back: XMODEM and YMODEM receivers
// (lrzsz's among them) throw away their input right after they answer a
// block. A sender's reply that reaches them within that instant is lost,
// and the receiver waits seconds before it asks again; under load it
// happens on every few blocks, and a lost end leaves the receiver waiting
// for good. A modem line never answers that fast; the relay keeps the
// turnaround a line would have (RelayLimits::Turnaround).

// Bytes waiting for one end. What a write took is passed over, not moved:
// the rest moves to the front only once the part taken is the larger.
struct ByteQueue {
  std::string Bytes;
  size_t Head = 0;  // the first byte not yet written
};

void Clear(ByteQueue& queue) {
  queue.Bytes.clear();
  queue.Head = 0;
}

size_t Pending(const ByteQueue& queue) { return queue.Bytes.size() - queue.Head; }

void Append(ByteQueue& queue, const char* bytes, size_t count) {
  if (queue.Head > 0 && queue.Head >= queue.Bytes.size() / 2) {
    queue.Bytes.erase(0, queue.Head);
    queue.Head = 0;
  }
  queue.Bytes.append(bytes, count);
}

void Consume(ByteQueue& queue, size_t count) {
  queue.Head += count;
  if (queue.Head == queue.Bytes.size()) Clear(queue);
}


// Both directions and what is known of each end.
// Times are MonotonicSeconds.
struct RelayState {
  ByteQueue ToLine;              // bytes from the tool not yet written to the line
  ByteQueue ToTool;              // bytes from the line not yet written to the tool
  bool LineOpen = true;          // false once the line hung up or refused a write
  bool ToolOpen = true;          // the tool's end still gives bytes
  bool HeardFromLine = false;    // the caller has sent anything at all
  double Started = 0;
  double LastActivity = 0;       // a byte moved either way
  double LastFromLine = 0;
  double LastToLine = 0;
  double ToLineFrom = 0;         // the bytes for the line are held until then
  double EndPendingSince = -1;   // when the watched end was written or repeated; -1 while none
  bool EndRepeated = false;      // the relay has sent the unanswered end again
  double EndSilence = 0;         // how long an end may go unanswered, as RelayLimits says
  std::string ToolTail;          // the tool's last bytes, to find the end mark across reads
  bool EndMarkSeen = false;
  double LineGoneAt = 0;
  double CompleteAt = 0;         // when the transfer was judged done
  double ToolEndedAt = 0;
};

bool Transient(ssize_t result) {
  return result < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR);
}

void ReadLine(int fd, RelayState& state, XmodemWatch* watch, double now) {
  char buffer[ReadSize];
  ssize_t got = read(fd, buffer, sizeof buffer);
  if (Transient(got)) return;
  if (got <= 0) {  // end of file, or EIO from a pty whose other side closed
    state.LineOpen = false;
    state.LineGoneAt = now;
    Clear(state.ToLine);
    return;
  }
  const uint8_t* bytes = reinterpret_cast<const uint8_t*>(buffer);
  size_t count = static_cast<size_t>(got);
  if (watch != nullptr && XmodemAwaitingStart(*watch) &&
      std::all_of(bytes, bytes + count, IsXmodemStartRequest)) {
    Clear(state.ToTool);  // only the last request waits for the sender
    Append(state.ToTool, buffer + count - 1, 1);
  } else {
    Append(state.ToTool, buffer, count);
  }
  if (watch != nullptr) WatchReceiver(*watch, bytes, count);
  state.HeardFromLine = true;
  state.LastActivity = state.LastFromLine = now;
}

void LookForEndMark(RelayState& state, const std::string& mark, const char* bytes, size_t count) {
  if (mark.empty() || state.EndMarkSeen) return;
  state.ToolTail.append(bytes, count);
  if (state.ToolTail.find(mark) != std::string::npos) state.EndMarkSeen = true;
  if (state.ToolTail.size() >= mark.size()) {
    state.ToolTail.erase(0, state.ToolTail.size() - mark.size() + 1);
  }
}

void ReadTool(int fd, RelayState& state, const RelayWatch& watch, double watchTurnaround,
              double now) {
  char buffer[ReadSize];
  ssize_t got = read(fd, buffer, sizeof buffer);
  if (Transient(got)) return;
  if (got <= 0) {
    state.ToolOpen = false;
    Clear(state.ToTool);
    return;
  }
  if (state.LineOpen) {
    // The receiver's last byte starts the turnaround for what answers it.
    if (Pending(state.ToLine) == 0) state.ToLineFrom = state.LastFromLine + watchTurnaround;
    Append(state.ToLine, buffer, static_cast<size_t>(got));
  }
  if (watch.Xmodem != nullptr) {
    WatchSender(*watch.Xmodem, reinterpret_cast<uint8_t*>(buffer), static_cast<size_t>(got));
  }
  LookForEndMark(state, watch.ToolEndMark, buffer, static_cast<size_t>(got));
  state.LastActivity = now;
}

// Writes what it can of queue to fd; false when fd refuses for good.
bool Flush(int fd, ByteQueue& queue, RelayState& state, double now) {
  ssize_t put = write(fd, queue.Bytes.data() + queue.Head, Pending(queue));
  if (Transient(put)) return true;
  if (put <= 0) return false;
  Consume(queue, static_cast<size_t>(put));
  state.LastActivity = now;
  return true;
}

// Since when the line has been quiet about the watched end.
double EndQuietSince(const RelayState& state) {
  return std::max({state.EndPendingSince, state.LastFromLine, state.LastToLine});
}

// Follows the watched end: from when it was written, and once it has gone
// unanswered, sends it again (once) for a receiver that threw it away with
// its input and still waits for it.
void FollowEnd(RelayState& state, const XmodemWatch* watch, double now) {
  if (watch == nullptr || !XmodemEndPending(*watch)) {
    state.EndPendingSince = -1;
    state.EndRepeated = false;
    return;
  }
  if (state.EndPendingSince < 0) state.EndPendingSince = now;
  if (state.EndRepeated || !state.LineOpen || Pending(state.ToLine) != 0) return;
  if (now - EndQuietSince(state) < state.EndSilence) return;
  const char* end = reinterpret_cast<const char*>(watch->End.data());
  Append(state.ToLine, end, watch->End.size());
  state.ToLineFrom = now;
  state.EndRepeated = true;
  state.EndPendingSince = now;
}

// Whether a limit ends the transfer now; sets the outcome's reason.
bool LimitReached(const RelayState& state, bool complete, const RelayLimits& limits,
                  double now, RelayOutcome& outcome) {
  if (complete && now - state.CompleteAt >= limits.CompleteGrace) {
    outcome.Complete = true;
    return true;
  }
  // Unanswered even when sent again (or with the line gone): the receiver
  // took the end and left, and its last ACK was lost. Every block before the
  // end was acknowledged.
  if (state.EndPendingSince >= 0 && (state.EndRepeated || !state.LineOpen) &&
      now - EndQuietSince(state) >= state.EndSilence) {
    outcome.Complete = true;
    return true;
  }
  if (!state.LineOpen) return now - state.LineGoneAt >= limits.HangupGrace;
  bool stalled = now - state.LastActivity >= limits.IdleSeconds ||
                 (!state.HeardFromLine && now - state.Started >= limits.StartSeconds);
  outcome.Stalled = stalled;
  return stalled;
}

}  // namespace

RelayOutcome RelayTransfer(int lineFd, int toolFd, pid_t tool, const RelayWatch& relayWatch,
                           const RelayLimits& limits) {
  XmodemWatch* watch = relayWatch.Xmodem;
  RelayOutcome outcome;
  RelayState state;
  state.Started = state.LastActivity = MonotonicSeconds();
  state.EndSilence = watch != nullptr && watch->Batch ? limits.BatchEndSilence : limits.EndSilence;
  bool completeSeen = false;
  int toolEnd = ChildEndDescriptor(tool);  // wakes the loop when the tool ends
  for (;;) {
    double now = MonotonicSeconds();
    if (!outcome.ToolEnded && ChildEnded(tool, outcome.ToolCode)) {
      outcome.ToolEnded = true;
      state.ToolEndedAt = now;
    }
    if (outcome.ToolEnded) {
      bool drained = Pending(state.ToLine) == 0 || !state.LineOpen;
      if ((!state.ToolOpen && drained) || now - state.ToolEndedAt >= limits.DrainSeconds) break;
    } else {
      bool complete = state.EndMarkSeen || (watch != nullptr && watch->Complete);
      if (complete && !completeSeen) {
        completeSeen = true;
        state.CompleteAt = now;
      }
      FollowEnd(state, watch, now);
      if (LimitReached(state, complete, limits, now, outcome)) {
        KillChildGroup(tool);
        break;
      }
    }

    int waitMilliseconds = PollMilliseconds;
    bool lineHeld = Pending(state.ToLine) != 0 && now < state.ToLineFrom;
    if (lineHeld) {
      double held = std::ceil((state.ToLineFrom - now) * 1000);
      waitMilliseconds = std::min(waitMilliseconds, static_cast<int>(held));
    }
    pollfd ends[3] = {};
    ends[0].fd = state.LineOpen ? lineFd : -1;
    ends[0].events = static_cast<short>((Pending(state.ToTool) < QueueLimit ? POLLIN : 0) |
                                        (Pending(state.ToLine) == 0 || lineHeld ? 0 : POLLOUT));
    ends[1].fd = state.ToolOpen ? toolFd : -1;
    ends[1].events = static_cast<short>((Pending(state.ToLine) < QueueLimit ? POLLIN : 0) |
                                        (Pending(state.ToTool) == 0 ? 0 : POLLOUT));
    ends[2].fd = outcome.ToolEnded ? -1 : toolEnd;
    ends[2].events = POLLIN;
    if (poll(ends, 3, waitMilliseconds) < 0 && errno != EINTR) break;
    now = MonotonicSeconds();
    if (ends[0].revents & (POLLIN | POLLHUP | POLLERR)) ReadLine(lineFd, state, watch, now);
    if (state.LineOpen && (ends[0].revents & POLLOUT)) {
      size_t before = Pending(state.ToLine);
      if (Flush(lineFd, state.ToLine, state, now)) {
        if (Pending(state.ToLine) < before) state.LastToLine = now;
      } else {
        state.LineOpen = false;
        state.LineGoneAt = now;
        Clear(state.ToLine);
      }
    }
    if (ends[1].revents & (POLLIN | POLLHUP | POLLERR)) {
      ReadTool(toolFd, state, relayWatch, watch != nullptr ? limits.Turnaround : 0, now);
    }
    if (state.ToolOpen && (ends[1].revents & POLLOUT) && !Flush(toolFd, state.ToTool, state, now)) {
      state.ToolOpen = false;
      Clear(state.ToTool);
    }
  }
  if (toolEnd >= 0) close(toolEnd);
  outcome.LineGone = !state.LineOpen;
  return outcome;
}

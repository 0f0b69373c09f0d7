// The watch over an unpacking tool: a file size limit for any one member,
// and inotify on the staging folder for the members and bytes of all.
#include "dosbin/unpack_watch.h"

#include <algorithm>
#include <csignal>
#include <poll.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

#include "dosbin/staging.h"

namespace {

// A wake-up even without a change, for folders the tool made below the
// staging folder before they were watched.
constexpr int RecountMs = 20;
constexpr uint32_t WatchedEvents = IN_CREATE | IN_MODIFY | IN_MOVED_TO;

struct FolderCount {
  uint64_t Bytes = 0;
  uint64_t Members = 0;
};

// Counts everything below the staging folder and watches every folder
// found there, since a tool may make folders of its own.
FolderCount CountStaging(const std::string& staging, int watch) {
  FolderCount count;
  ForEachEntryBelow(staging, [&](const std::string& path, const struct stat& info) {
    ++count.Members;
    if (S_ISDIR(info.st_mode)) {
      if (watch >= 0) inotify_add_watch(watch, path.c_str(), WatchedEvents);
    } else {
      count.Bytes += static_cast<uint64_t>(info.st_size);
    }
  });
  return count;
}

bool PastBound(const std::string& staging, int watch, const DosUnpackBound& bound) {
  FolderCount count = CountStaging(staging, watch);
  return count.Bytes > bound.Bytes || count.Members > bound.Members;
}

void DrainEvents(int watch) {
  char events[4096];
  while (read(watch, events, sizeof events) > 0) {
  }
}

}  // namespace

WatchedUnpack RunWatchedUnpack(ChildLaunch launch, const DosUnpackBound& bound, double limitSeconds) {
  WatchedUnpack result;
  // One byte more than the bound: a member that reaches it is past the
  // bound, whether the tool dies of the limit or gives up on its own.
  launch.FileSizeLimit = bound.Bytes + 1;
  int watch = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
  if (watch >= 0) inotify_add_watch(watch, launch.Folder.c_str(), WatchedEvents);
  pid_t pid = StartChild(launch);
  if (pid < 0) {
    if (watch >= 0) close(watch);
    return result;
  }
  int ended = ChildEndDescriptor(pid);
  const double deadline = MonotonicSeconds() + limitSeconds;
  int exitCode = 0;
  for (;;) {
    bool done = ChildEnded(pid, exitCode);
    if (PastBound(launch.Folder, watch, bound)) {
      if (!done) KillChildGroup(pid);
      result.PastBound = true;
      break;
    }
    if (done) {
      result.ExitCode = exitCode;
      // A file that would have passed the limit ended the tool.
      result.PastBound = exitCode == 128 + SIGXFSZ;
      break;
    }
    double left = deadline - MonotonicSeconds();
    if (left <= 0) {
      KillChildGroup(pid);
      break;
    }
    pollfd waits[2] = {{ended, POLLIN, 0}, {watch, POLLIN, 0}};
    poll(waits, 2, static_cast<int>(std::min(left * 1000, static_cast<double>(RecountMs))) + 1);
    if (watch >= 0) DrainEvents(watch);
  }
  if (ended >= 0) close(ended);
  if (watch >= 0) close(watch);
  kill(-pid, SIGKILL);  // helpers the tool left in its group
  return result;
}

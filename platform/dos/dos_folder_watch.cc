// Watches on host folders that changed too recently for their time stamp
// to tell a later change: the host reports every name made, removed or
// moved there, so that a listing taken after the watch was set stays true
// however often the folder changes within one tick of the host's clock.
//
// Only folders on a file system of this machine are watched: a change made
// over the network by another machine is never reported here.
#include <fcntl.h>
#include <linux/magic.h>
#include <pthread.h>
#include <sys/inotify.h>
#include <sys/vfs.h>
#include <unistd.h>

#include <cerrno>
#include <iterator>

#include "platform/dos/dos_internal.h"

namespace {

constexpr uint32_t WatchedChanges =
    IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO | IN_DELETE_SELF | IN_MOVE_SELF | IN_ONLYDIR;

// File systems whose every change passes through this machine's kernel.
bool ChangesSeenHere(int folderFd) {
  struct statfs info {};
  if (fstatfs(folderFd, &info) != 0) return false;
  switch (static_cast<unsigned long>(info.f_type)) {
    case EXT4_SUPER_MAGIC:  // ext2, ext3 and ext4 alike
    case XFS_SUPER_MAGIC:
    case BTRFS_SUPER_MAGIC:
    case TMPFS_MAGIC:
    case RAMFS_MAGIC:
    case F2FS_SUPER_MAGIC:
    case OVERLAYFS_SUPER_MAGIC:
    case MSDOS_SUPER_MAGIC:
    case EXFAT_SUPER_MAGIC:
      return true;
    default:
      return false;
  }
}

void ForgetWatched(DosMachineState& state) {
  auto& kept = state.FolderListings;
  for (auto listing = kept.begin(); listing != kept.end();) {
    listing = listing->second.Watch >= 0 ? kept.erase(listing) : std::next(listing);
  }
}

// A child made by fork shares the parent's watch queue: what it read there
// the parent would never see. The child gives the watches up instead.
void GiveUpWatchesInChild() {
  if (DosLoadedState != nullptr) DosCloseFolderWatches(*DosLoadedState);
}

// The host refused a watch queue (too many in use): not asked again until
// the machine is reset.
constexpr int WatchQueueRefused = -2;

bool OpenWatchQueue(DosMachineState& state) {
  static bool childHandlerSet = false;
  if (state.FolderWatchFd >= 0) return true;
  if (state.FolderWatchFd == WatchQueueRefused) return false;
  state.FolderWatchFd = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
  if (state.FolderWatchFd < 0) {
    state.FolderWatchFd = WatchQueueRefused;
    return false;
  }
  if (!childHandlerSet) childHandlerSet = pthread_atfork(nullptr, nullptr, GiveUpWatchesInChild) == 0;
  return true;
}

// A name removed: the listing keeps its least spelling of that name, so
// when that one went, the others (if any) are not known without a new look.
void ForgetRemovedName(DosFolderListing& listing, const std::string& folder, const char* name) {
  auto found = listing.Names.find(DosUpper(name));
  if (found != listing.Names.end() && found->second == name) DosState().FolderListings.erase(folder);
}

void TakeEvent(const inotify_event& event) {
  DosMachineState& state = DosState();
  if (event.mask & IN_Q_OVERFLOW) {
    DosForgetWatchedListings();
    return;
  }
  auto watched = state.WatchedFolders.find(event.wd);
  if (watched == state.WatchedFolders.end()) return;
  std::string folder = watched->second;
  if (event.mask & (IN_IGNORED | IN_DELETE_SELF | IN_MOVE_SELF | IN_UNMOUNT)) {
    // The watch no longer follows the folder at that path; the host ends it
    // itself unless the folder only moved.
    if (event.mask & IN_MOVE_SELF) inotify_rm_watch(state.FolderWatchFd, event.wd);
    state.WatchedFolders.erase(watched);
  }
  auto kept = state.FolderListings.find(folder);
  if (kept == state.FolderListings.end() || kept->second.Watch != event.wd) return;
  if (event.mask & (IN_IGNORED | IN_DELETE_SELF | IN_MOVE_SELF | IN_UNMOUNT)) {
    state.FolderListings.erase(kept);
  } else if (event.len == 0) {
    return;
  } else if (event.mask & (IN_CREATE | IN_MOVED_TO)) {
    DosAddListedName(kept->second, event.name);
  } else if (event.mask & (IN_DELETE | IN_MOVED_FROM)) {
    ForgetRemovedName(kept->second, folder, event.name);
  }
}

}  // namespace

int DosWatchFolder(const std::string& folder, int folderFd) {
  DosMachineState& state = DosState();
  if (!ChangesSeenHere(folderFd) || !OpenWatchQueue(state)) return -1;
  int watch = inotify_add_watch(state.FolderWatchFd, folder.c_str(), WatchedChanges);
  if (watch < 0) return -1;
  state.WatchedFolders[watch] = folder;
  return watch;
}

void DosTakeFolderEvents() {
  DosMachineState& state = DosState();
  if (state.FolderWatchFd < 0) return;
  alignas(inotify_event) char buffer[8192];
  for (;;) {
    ssize_t got = read(state.FolderWatchFd, buffer, sizeof buffer);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) {
      // Nothing more to read (EAGAIN), or the queue failed: then nothing
      // it watched is trusted any longer.
      if (got == 0 || errno != EAGAIN) DosForgetWatchedListings();
      return;
    }
    for (ssize_t at = 0; at < got;) {
      const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
      TakeEvent(*event);
      at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
    }
  }
}

void DosForgetWatchedListings() { ForgetWatched(DosState()); }

void DosCloseFolderWatches(DosMachineState& state) {
  if (state.FolderWatchFd >= 0) close(state.FolderWatchFd);
  state.FolderWatchFd = -1;
  state.WatchedFolders.clear();
  ForgetWatched(state);
}

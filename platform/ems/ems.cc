// The emulated expanded-memory manager. Each handle owns a run of 16 KB
// logical pages in host memory; the page frame is its own 64 KB of memory,
// and mapping a page writes the frame page back to the logical page that
// was there and copies the new one in, so the frame behaves as the window
// that real EMS hardware gives.
#include "platform/ems/ems.h"

#include <array>
#include <cstdlib>
#include <cstring>
#include <map>
#include <optional>
#include <vector>

namespace {

constexpr uint16_t Unmapped = 0xFFFF;

struct PageSlot {
  uint16_t Handle = 0;
  uint16_t Logical = Unmapped;  // Unmapped: nothing in this physical page
};
using PageMap = std::array<PageSlot, EmsPhysicalPages>;

struct EmsHandle {
  std::vector<uint8_t> Pages;   // logical page k at k * EmsPageBytes
  std::optional<PageMap> Saved; // the map saved by function 47h
};

struct FailRule {
  uint32_t Countdown = 0;  // calls left before the failing one; 0 = none
  uint8_t Status = EmsOk;
};

// The whole manager, in one record so that a test can start afresh.
struct EmsManagerState {
  bool Loaded = false;
  uint32_t TotalPages = 0;      // 0 = no manager loaded
  uint16_t NextHandle = 1;      // handle 0 belongs to the operating system
  std::map<uint16_t, EmsHandle> Handles;
  PageMap Frame{};              // what each physical page shows
  std::vector<uint8_t> FrameBytes = std::vector<uint8_t>(EmsPageBytes * EmsPhysicalPages);
  std::map<uint8_t, FailRule> Failures;
};

uint32_t KilobytesFromEnvironment() {
  const char* text = std::getenv("NORDA_EMS_KB");
  if (text == nullptr || *text == 0) return EmsDefaultKb;
  char* end = nullptr;
  long long value = std::strtoll(text, &end, 10);
  if (*end != 0 || value < 0) return EmsDefaultKb;
  if (value > 32 * 1024) value = 32 * 1024;  // the LIM 4.0 limit
  return static_cast<uint32_t>(value);
}

EmsManagerState& Manager() {
  static EmsManagerState state;
  if (!state.Loaded) {
    state.Loaded = true;
    state.TotalPages = KilobytesFromEnvironment() / 16;
  }
  return state;
}

// Counts one call of the function; gives the injected status when this
// call is the one to fail, else EmsOk.
uint8_t BeginFunction(uint8_t function) {
  auto rule = Manager().Failures.find(function);
  if (rule == Manager().Failures.end() || rule->second.Countdown == 0) return EmsOk;
  if (--rule->second.Countdown != 0) return EmsOk;
  return rule->second.Status;
}

uint32_t PagesAllocated() {
  uint32_t pages = 0;
  for (const auto& [number, handle] : Manager().Handles)
    pages += static_cast<uint32_t>(handle.Pages.size() / EmsPageBytes);
  return pages;
}

uint8_t* FramePage(int physical) {
  return Manager().FrameBytes.data() + static_cast<size_t>(physical) * EmsPageBytes;
}

// Puts a logical page into a physical page, keeping what the frame held.
void ShowInFrame(int physical, PageSlot slot) {
  EmsManagerState& state = Manager();
  PageSlot& current = state.Frame[physical];
  if (current.Logical != Unmapped) {
    auto owner = state.Handles.find(current.Handle);
    if (owner != state.Handles.end())
      std::memcpy(owner->second.Pages.data() + current.Logical * EmsPageBytes, FramePage(physical),
                  EmsPageBytes);
  }
  current = slot;
  if (slot.Logical != Unmapped)
    std::memcpy(FramePage(physical),
                state.Handles[slot.Handle].Pages.data() + slot.Logical * EmsPageBytes, EmsPageBytes);
}

}  // namespace

bool EmsOpenDevice(const std::string& name) {
  std::string upper;
  for (char ch : name) upper += (ch >= 'a' && ch <= 'z') ? static_cast<char>(ch - 32) : ch;
  return upper == "EMMXXXX0" && Manager().TotalPages > 0;
}

uint8_t EmsFrameSegmentOf(uint16_t& segment) {
  segment = 0;
  if (uint8_t failed = BeginFunction(EmsGetPageFrame)) return failed;
  if (Manager().TotalPages == 0) return EmsInternalError;
  segment = EmsFrameSegment;
  return EmsOk;
}

uint8_t EmsAllocate(uint16_t pages, uint16_t& handle) {
  handle = 0;
  if (uint8_t failed = BeginFunction(EmsAllocatePages)) return failed;
  EmsManagerState& state = Manager();
  if (state.TotalPages == 0) return EmsInternalError;
  if (pages > state.TotalPages) return EmsNotEnoughPages;
  if (pages > state.TotalPages - PagesAllocated()) return EmsNotEnoughFreePages;
  handle = state.NextHandle++;
  state.Handles[handle].Pages.assign(static_cast<size_t>(pages) * EmsPageBytes, 0);
  return EmsOk;
}

uint8_t EmsMap(uint8_t physicalPage, uint16_t logicalPage, uint16_t handle) {
  if (uint8_t failed = BeginFunction(EmsMapPage)) return failed;
  EmsManagerState& state = Manager();
  auto owner = state.Handles.find(handle);
  if (owner == state.Handles.end()) return EmsInvalidHandle;
  if (physicalPage >= EmsPhysicalPages) return EmsPhysicalPageRange;
  if (logicalPage != Unmapped && logicalPage >= owner->second.Pages.size() / EmsPageBytes)
    return EmsLogicalPageRange;
  ShowInFrame(physicalPage, PageSlot{handle, logicalPage});
  return EmsOk;
}

uint8_t EmsDeallocate(uint16_t handle) {
  if (uint8_t failed = BeginFunction(EmsDeallocatePages)) return failed;
  EmsManagerState& state = Manager();
  if (state.Handles.find(handle) == state.Handles.end()) return EmsInvalidHandle;
  for (PageSlot& slot : state.Frame)
    if (slot.Handle == handle) slot = PageSlot{};  // its pages leave the frame unsaved
  state.Handles.erase(handle);
  return EmsOk;
}

uint8_t EmsSaveMap(uint16_t handle) {
  if (uint8_t failed = BeginFunction(EmsSavePageMap)) return failed;
  auto owner = Manager().Handles.find(handle);
  if (owner == Manager().Handles.end()) return EmsInvalidHandle;
  if (owner->second.Saved) return EmsMapAlreadySaved;
  owner->second.Saved = Manager().Frame;
  return EmsOk;
}

uint8_t EmsRestoreMap(uint16_t handle) {
  if (uint8_t failed = BeginFunction(EmsRestorePageMap)) return failed;
  EmsManagerState& state = Manager();
  auto owner = state.Handles.find(handle);
  if (owner == state.Handles.end()) return EmsInvalidHandle;
  if (!owner->second.Saved) return EmsNoSavedMap;
  PageMap saved = *owner->second.Saved;
  owner->second.Saved.reset();
  for (int physical = 0; physical < EmsPhysicalPages; ++physical) {
    PageSlot slot = saved[physical];
    if (slot.Logical != Unmapped && state.Handles.find(slot.Handle) == state.Handles.end())
      slot = PageSlot{};  // its owner was freed meanwhile
    ShowInFrame(physical, slot);
  }
  return EmsOk;
}

uint8_t* EmsFrameMemory(uint16_t segment) {
  if (segment != EmsFrameSegment || Manager().TotalPages == 0) return nullptr;
  return Manager().FrameBytes.data();
}

void EmsFailFunction(uint8_t function, uint32_t n, uint8_t status) {
  Manager().Failures[function] = FailRule{n, status};
}

uint32_t EmsPagesInUse() { return PagesAllocated(); }

uint32_t EmsOpenHandles() { return static_cast<uint32_t>(Manager().Handles.size()); }

void EmsResetManager(int64_t kilobytes) {
  EmsManagerState& state = Manager();
  state = EmsManagerState{};
  state.Loaded = true;
  uint32_t kb = kilobytes >= 0 ? static_cast<uint32_t>(kilobytes) : KilobytesFromEnvironment();
  state.TotalPages = kb / 16;
}

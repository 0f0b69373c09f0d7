// ExecSwap: preparing the swap medium, swapping the door image out and in
// around a child, and releasing the medium at exit.
#include "external/exec_swap.h"

#include <algorithm>
#include <cstring>

#include "common/text.h"
#include "platform/dos/dos.h"
#include "platform/ems/ems.h"
#include "platform/ems/program_block.h"
#include "session/close_file.h"
#include "session/door_session.h"
#include "session/fatal.h"
#include "terminal/terminal.h"

alignas(16) DoorImage Image;
SwapSetup Swapping;

namespace {

enum class Medium : uint8_t { None, Ems, File };

// The resident part: what SwapAndExec needs while the image is out, and
// what ReleaseSwap needs when the image never came back.
struct ResidentExec {
  int32_t SwapSize = 0;
  int32_t Remaining = 0;
  uint16_t EmsHandle = 0;
  uint16_t EmsFrame = 0;
  DosFile SwapFile;             // the swap file, open for the whole run
  std::string SwapFileName;
  uint16_t Result = 0;
  Medium Used = Medium::None;
  uint32_t BlockParagraphs = 0; // the block's size before the shrink
  char Path[ExecPathLimit + 1] = {};
  uint8_t Tail[ExecTailLimit + 2] = {};  // count byte, text, CR
  uint16_t ExitStatus = 0;      // what function 4Dh gives after the child
};

ResidentExec Resident;

void FillProgramPart() {
  // Stands for the door's code and data: a pattern a lost swap-in cannot fake.
  static bool filled = false;
  if (filled) return;
  filled = true;
  // Byte n is the high part of the generator's step n + 1. The steps run in
  // eight lanes, each going eight steps at once, so that no step waits for
  // the one before it.
  constexpr uint32_t Multiplier = 1103515245u, Increment = 12345u;
  constexpr size_t Lanes = 8;
  uint32_t lane[Lanes];
  uint32_t value = 0x4E4F5244, leap = 1, leapIncrement = 0;
  for (uint32_t& step : lane) {
    value = value * Multiplier + Increment;
    step = value;
    leap *= Multiplier;
    leapIncrement = leapIncrement * Multiplier + Increment;
  }
  constexpr size_t Size = sizeof(Image.Program);
  size_t at = 0;
  for (; at + Lanes <= Size; at += Lanes) {
    for (size_t k = 0; k < Lanes; ++k) {
      Image.Program[at + k] = static_cast<uint8_t>(lane[k] >> 16);
      lane[k] = lane[k] * leap + leapIncrement;
    }
  }
  for (size_t k = 0; at + k < Size; ++k) Image.Program[at + k] = static_cast<uint8_t>(lane[k] >> 16);
}

void ReleaseSwapHandler() { ReleaseSwap(); }

[[maybe_unused]] const bool SwappingReset = AddRecordReset([] { Swapping = SwapSetup{}; });

bool TryExpandedMemory(ExecSwapData& swap) {
  if (!swap.UseExpandedMemory || !EmsOpenDevice("EMMXXXX0")) return false;
  uint16_t pages = static_cast<uint16_t>((swap.SwapSize + EmsChunkBytes - 1) / EmsChunkBytes);
  uint16_t handle = 0;
  if (EmsAllocate(pages, handle) != EmsOk) return false;
  swap.EmsInUse = 1;
  swap.EmsHandle = handle;
  uint16_t frame = 0;
  if (EmsFrameSegmentOf(frame) == EmsOk && frame != 0) {
    swap.EmsFrame = frame;
    return true;
  }
  EmsDeallocate(handle);
  swap.EmsInUse = 0;
  swap.EmsHandle = 0;
  return false;
}

bool TrySwapFile(ExecSwapData& swap, const std::string& name) {
  if (name.empty()) return false;
  std::string stored = CutText(name, sizeof(swap.SwapFileName) - 1);
  std::memcpy(swap.SwapFileName, stored.c_str(), stored.size() + 1);
  char drive = (stored.size() >= 2 && stored[1] == ':') ? UpperCase(stored.substr(0, 1))[0]
                                                        : DosCurrentDrive();
  Resident.SwapFileName = stored;
  if (DosDiskFree(drive) <= swap.SwapSize) return false;
  if (DosCreateRecords(Resident.SwapFile, stored, 1) != DosOk) return false;
  swap.FileInUse = 1;
  return true;
}

// Copies the image out; false on a failed mapping, seek or write.
bool SwapOut() {
  uint8_t* image = SwapBoundary();
  Resident.Remaining = Resident.SwapSize;
  if (Resident.Used == Medium::Ems) {
    EmsSaveMap(Resident.EmsHandle);  // errors of 47h and 48h do not matter
    uint8_t* frame = EmsFrameMemory(Resident.EmsFrame);
    for (uint16_t page = 0; Resident.Remaining > 0; ++page) {
      if (EmsMap(0, page, Resident.EmsHandle) != EmsOk || frame == nullptr) {
        EmsRestoreMap(Resident.EmsHandle);
        return false;
      }
      uint32_t count = std::min<uint32_t>(Resident.Remaining, EmsChunkBytes);
      std::memcpy(frame, image + EmsChunkBytes * page, count);
      Resident.Remaining -= count;
    }
    EmsRestoreMap(Resident.EmsHandle);
    return true;
  }
  if (DosSeekRecord(Resident.SwapFile, 0) != DosOk) return false;
  for (uint32_t chunk = 0; Resident.Remaining > 0; ++chunk) {
    uint32_t count = std::min<uint32_t>(Resident.Remaining, FileChunkBytes);
    if (DosWriteRecords(Resident.SwapFile, image + FileChunkBytes * chunk, count) != DosOk)
      return false;
    Resident.Remaining -= count;
  }
  return true;
}

// Copies the image back; a medium that fails here leaves the door nothing
// to run, so it ends at once.
void SwapIn() {
  uint8_t* image = SwapBoundary();
  Resident.Remaining = Resident.SwapSize;
  if (Resident.Used == Medium::File) {
    if (DosSeekRecord(Resident.SwapFile, 0) != DosOk) DosEndProgram(ExitSwapFileUnreadable);
    for (uint32_t chunk = 0; Resident.Remaining > 0; ++chunk) {
      uint32_t count = std::min<uint32_t>(Resident.Remaining, FileChunkBytes);
      uint32_t got = 0;
      if (DosReadRecords(Resident.SwapFile, image + FileChunkBytes * chunk, count, got) != DosOk ||
          got != count)
        DosEndProgram(ExitSwapFileUnreadable);
      Resident.Remaining -= count;
    }
    return;
  }
  EmsSaveMap(Resident.EmsHandle);
  uint8_t* frame = EmsFrameMemory(Resident.EmsFrame);
  for (uint16_t page = 0; Resident.Remaining > 0; ++page) {
    if (EmsMap(0, page, Resident.EmsHandle) != EmsOk || frame == nullptr)
      DosEndProgram(ExitEmsPageUnmappable);
    uint32_t count = std::min<uint32_t>(Resident.Remaining, EmsChunkBytes);
    std::memcpy(image + EmsChunkBytes * page, frame, count);
    Resident.Remaining -= count;
  }
  EmsRestoreMap(Resident.EmsHandle);
}

// The EXEC call's buffers: the path cut to 63, the tail to 126 and its CR.
// The child takes its arguments from the tail, so no file control blocks
// are parsed for it.
void FillExecBuffers(const std::string& path, const std::string& tail) {
  std::string cutPath = CutText(path, ExecPathLimit);
  std::memcpy(Resident.Path, cutPath.c_str(), cutPath.size() + 1);
  std::string cutTail = CutText(tail, ExecTailLimit);
  Resident.Tail[0] = static_cast<uint8_t>(cutTail.size());
  std::memcpy(Resident.Tail + 1, cutTail.data(), cutTail.size());
  Resident.Tail[1 + cutTail.size()] = 0x0D;
}

}  // namespace

uint8_t* SwapBoundary() { return reinterpret_cast<uint8_t*>(&Image); }

uint8_t* DoorHeapTop() { return SwapBoundary() + sizeof(DoorImage); }

bool PrepareSwap(const uint8_t* heapTop, const std::string& swapFileName) {
  ExecSwapData& swap = Image.Swap;
  if (swap.EmsInUse || swap.FileInUse) return false;
  int64_t size = heapTop - SwapBoundary();
  if (size <= 0 || size > static_cast<int64_t>(sizeof(DoorImage))) return false;
  swap.SwapSize = static_cast<int32_t>(size);
  DosAddExitHandler(ReleaseSwapHandler);  // ReleaseSwap may run more than once
  FillProgramPart();
  DosSetProgramBlock(SwapBoundary(), sizeof(DoorImage));
  bool ready = TryExpandedMemory(swap) || TrySwapFile(swap, swapFileName);
  Resident.SwapSize = swap.SwapSize;
  Resident.EmsHandle = swap.EmsHandle;
  Resident.EmsFrame = swap.EmsFrame;
  Resident.Used = swap.EmsInUse ? Medium::Ems : swap.FileInUse ? Medium::File : Medium::None;
  return ready;
}

uint16_t SwapAndExec(const std::string& path, const std::string& tail) {
  ExecSwapData& swap = Image.Swap;
  Resident.Result = SwapFailed;
  Resident.SwapSize = swap.SwapSize;
  Resident.EmsHandle = swap.EmsHandle;
  Resident.EmsFrame = swap.EmsFrame;
  Resident.Used = swap.EmsInUse ? Medium::Ems : swap.FileInUse ? Medium::File : Medium::None;
  if (Resident.Used == Medium::None || !SwapOut()) return Resident.Result;

  // From here the image may be gone: only Resident is used until SwapIn.
  Resident.BlockParagraphs = DosProgramBlockParagraphs();
  uint32_t keep = static_cast<uint32_t>((SwapBoundary() - DosProgramBlockStart() + 15) / 16);
  if (DosResizeProgramBlock(keep) != DosOk) return Resident.Result;

  FillExecBuffers(path, tail);
  std::string tailText(reinterpret_cast<const char*>(Resident.Tail + 1), Resident.Tail[0]);
  Resident.ExitStatus = 0;
  int error = DosExec(Resident.Path, tailText, Resident.ExitStatus);
  Resident.Result = static_cast<uint16_t>(error);

  if (DosResizeProgramBlock(Resident.BlockParagraphs) != DosOk) DosEndProgram(ExitBlockNotRegrown);
  SwapIn();
  return Resident.Result;
}

uint16_t ChildExitStatus() { return Resident.ExitStatus; }

void ReleaseSwap() {
  // The resident copies decide: after a failed swap-in the image is not
  // to be trusted, and the medium must still be given back.
  if (Resident.Used == Medium::Ems) {
    EmsDeallocate(Resident.EmsHandle);
  } else if (Resident.Used == Medium::File) {
    CloseAfterUse(Resident.SwapFile);
    // Giving the medium back cannot fail the door: a swap file left
    // behind is made anew by the next run.
    (void)DosSetAttributes(Resident.SwapFileName, 0);
    (void)DosDeleteFile(Resident.SwapFileName);
  }
  if (!Resident.SwapFileName.empty()) (void)DosDeleteFile(Resident.SwapFileName);
  Resident.Used = Medium::None;
  Resident.SwapFileName.clear();
  Image.Swap.EmsInUse = 0;
  Image.Swap.FileInUse = 0;
}

std::string SwapMediumName() {
  if (Image.Swap.EmsInUse) return "EMS";
  if (Image.Swap.FileInUse) return "DSK";
  return "";
}

std::string SwapFileName() {
  return Session.WorkDirectory.substr(0, 2) + "\\NORDA" + IntToText(Session.Node) + ".SWP";
}

void StartSwapping() {
  if (!PrepareSwap(DoorHeapTop(), SwapFileName())) FatalError("unable to allocate swap space");
  std::string medium = SwapMediumName();
  WriteStatus(50, 24, StatusAttribute, IntToText(Image.Swap.SwapSize / 1024) + "K " + medium);
  Swapping.Notice = IntToText(Image.Swap.SwapSize) + " bytes to " +
               (medium == "EMS" ? "expanded memory" : "disk");
}

void ResetExecSwap() {
  ReleaseSwap();
  Resident = ResidentExec{};
  Image.Swap = ExecSwapData{};
  Swapping = SwapSetup{};
}

// ExecSwap: runs a child program with the door swapped out of conventional
// memory, to expanded memory or to the swap file <drive>\NORDA<node>.SWP.
//
// The door's memory from the SwapBoundary up to the top of its heap is the
// DoorImage below: ExecSwap's own state, the local screen saved by
// RunExternal, and the rest of the door's code, stack and heap. The image is
// written out before the memory block is shrunk for the child and read back
// after it has grown again; the child's use of the freed memory destroys
// whatever was not written out. The resident part (below the boundary) keeps
// its own copies of what it needs while the image is out.
#pragma once

#include <cstdint>
#include <string>

constexpr uint32_t ScreenSaveBytes = 4000;      // 80 x 25 character-and-attribute words
constexpr uint32_t DoorImageBytes = 150 * 1024; // what a child is given back by swapping
constexpr uint32_t EmsChunkBytes = 16384;       // one EMS page through physical page 0
constexpr uint32_t FileChunkBytes = 32768;      // one read or write of the swap file
constexpr size_t ExecPathLimit = 63;            // ASCIIZ path of the EXEC call
constexpr size_t ExecTailLimit = 126;           // command tail, before its CR
constexpr uint16_t SwapFailed = 1;              // SwapAndExec: the door could not swap out

// Exit codes when the door cannot come back from a child.
constexpr int ExitBlockNotRegrown = 255;
constexpr int ExitSwapFileUnreadable = 254;
constexpr int ExitEmsPageUnmappable = 253;

// ExecSwap's state in the data segment, swapped out with the rest.
struct ExecSwapData {
  uint8_t UseExpandedMemory = 1;  // built in as on
  int32_t SwapSize = 0;           // bytes from the SwapBoundary to the heap top
  uint8_t EmsInUse = 0;           // at most one of the two in-use flags is set
  uint8_t FileInUse = 0;
  uint16_t EmsHandle = 0;
  uint16_t EmsFrame = 0;          // page-frame segment, E000h
  char SwapFileName[81] = {};     // "C:\NORDA1.SWP", ASCIIZ
};

// Everything above the SwapBoundary, in the order it lies in memory.
struct DoorImage {
  ExecSwapData Swap;
  uint8_t ScreenSave[ScreenSaveBytes];  // RunExternal's copy of video memory
  uint8_t Program[DoorImageBytes - sizeof(ExecSwapData) - ScreenSaveBytes];
};
static_assert(sizeof(DoorImage) == DoorImageBytes);

extern DoorImage Image;

// The linear addresses that bound the swapped part.
uint8_t* SwapBoundary();
uint8_t* DoorHeapTop();

// Chooses and holds the swap medium for the run: expanded memory when the
// manager is present, else the swap file, created when its drive has
// strictly more free bytes than the swap size. False when neither works or
// a medium is already held.
bool PrepareSwap(const uint8_t* heapTop, const std::string& swapFileName);

// Swaps out, shrinks the block, runs the program and comes back. Returns 0
// when DOS started the program, the DOS error code when the EXEC call
// failed, or 1 when the door could not swap out (image still in place).
// Ends the door with 255, 254 or 253 when it cannot come back.
uint16_t SwapAndExec(const std::string& path, const std::string& tail);

// The exit status of the last child as DOS function 4Dh gives it.
uint16_t ChildExitStatus();

// Frees the medium and deletes the swap file; runs from the exit chain.
void ReleaseSwap();

// "EMS", "DSK", or "" while nothing is prepared.
std::string SwapMediumName();

// What StartSwapping prepared, for the screen a child starts on.
struct SwapSetup {
  std::string Notice;  // "153600 bytes to expanded memory"
};
extern SwapSetup Swapping;

// The swap file given to PrepareSwap: work drive + "\NORDA<node>.SWP".
std::string SwapFileName();

// The main block's set-up after start-up: swap file name from the work
// drive and node, PrepareSwap (fatal "unable to allocate swap space"), the
// status-line swap field and Swapping.Notice.
void StartSwapping();

// For tests: frees any medium and forgets every state of ExecSwap.
void ResetExecSwap();

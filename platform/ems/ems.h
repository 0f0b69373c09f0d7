// The expanded-memory manager (LIM EMS 3.2/4.0, INT 67h) over host memory:
// the device EMMXXXX0, a 64 KB page frame of four 16 KB physical pages, and
// the functions the swapping exec uses (41h, 43h, 44h, 45h, 47h, 48h).
//
// NORDA_EMS_KB gives the expanded memory in kilobytes (whole 16 KB pages).
// Unset, the machine has 1024 KB, as a 386 with its memory manager loaded
// would; 0 means no manager, so the device EMMXXXX0 cannot be opened.
// Tests can make the n-th call of any function fail with a status of their
// choice.
#pragma once

#include <cstdint>
#include <string>

constexpr uint32_t EmsPageBytes = 16384;
constexpr int EmsPhysicalPages = 4;
constexpr uint32_t EmsDefaultKb = 1024;
constexpr uint16_t EmsFrameSegment = 0xE000;  // where the manager puts its frame

// Function numbers (AH on entry).
constexpr uint8_t EmsGetPageFrame = 0x41;
constexpr uint8_t EmsAllocatePages = 0x43;
constexpr uint8_t EmsMapPage = 0x44;
constexpr uint8_t EmsDeallocatePages = 0x45;
constexpr uint8_t EmsSavePageMap = 0x47;
constexpr uint8_t EmsRestorePageMap = 0x48;

// Status codes (AH on return).
constexpr uint8_t EmsOk = 0x00;
constexpr uint8_t EmsInternalError = 0x80;
constexpr uint8_t EmsInvalidHandle = 0x83;
constexpr uint8_t EmsNotEnoughPages = 0x87;      // more than the machine has
constexpr uint8_t EmsNotEnoughFreePages = 0x88;  // more than are free now
constexpr uint8_t EmsLogicalPageRange = 0x8A;
constexpr uint8_t EmsPhysicalPageRange = 0x8B;
constexpr uint8_t EmsMapAlreadySaved = 0x8D;
constexpr uint8_t EmsNoSavedMap = 0x8E;

// Device open as DOS function 3Dh mode 2 does it for a character device:
// true when the name is EMMXXXX0 (any case) and a manager is loaded.
bool EmsOpenDevice(const std::string& name);

// Function 41h: the segment of the page frame.
uint8_t EmsFrameSegmentOf(uint16_t& segment);
// Function 43h: allocates pages under a new handle.
uint8_t EmsAllocate(uint16_t pages, uint16_t& handle);
// Function 44h: maps a logical page of the handle into a physical page
// (0..3) of the frame; logical page FFFFh unmaps it.
uint8_t EmsMap(uint8_t physicalPage, uint16_t logicalPage, uint16_t handle);
// Function 45h: frees the handle and its pages.
uint8_t EmsDeallocate(uint16_t handle);
// Functions 47h and 48h: save and restore the frame's mapping for a handle.
uint8_t EmsSaveMap(uint16_t handle);
uint8_t EmsRestoreMap(uint16_t handle);

// The frame as real-mode memory at segment:0; 64 KB. The bytes of a mapped
// physical page are the bytes of its logical page.
uint8_t* EmsFrameMemory(uint16_t segment);

// ---------------------------------------------------------------- for tests

// The n-th call (1 = the next) of the function from now fails with status.
void EmsFailFunction(uint8_t function, uint32_t n, uint8_t status = EmsInternalError);
// Pages allocated under open handles, and the number of open handles.
uint32_t EmsPagesInUse();
uint32_t EmsOpenHandles();
// Forgets every handle and injected failure and reads NORDA_EMS_KB again;
// kilobytes >= 0 replaces the environment's figure.
void EmsResetManager(int64_t kilobytes = -1);

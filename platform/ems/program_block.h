// The door's own DOS memory block, as DOS function 4Ah (set block) sees it:
// the swapping exec shrinks it before a child starts and grows it back
// afterwards. Memory given up by a shrink belongs to the child: the stand-in
// fills it with the child's bytes, so whatever the door did not write out
// first is lost, as it would be under DOS.
#pragma once

#include <cstdint>

constexpr uint8_t ChildFillByte = 0xF6;  // what a child leaves in memory it used

// Start-up: the block is [start, start + bytes), a whole number of
// paragraphs measured from start.
void DosSetProgramBlock(uint8_t* start, uint32_t bytes);

// The block's first byte and its size in paragraphs, as its memory control
// block tells.
uint8_t* DosProgramBlockStart();
uint32_t DosProgramBlockParagraphs();

// Function 4Ah: resizes the block. Growing beyond the size it had at
// start-up gives 8 (not enough memory); a shrink hands the rest to the child.
int DosResizeProgramBlock(uint32_t paragraphs);

// For tests: the n-th resize from now (1 = the next) fails with the error.
void DosFailResize(uint32_t n, int error);

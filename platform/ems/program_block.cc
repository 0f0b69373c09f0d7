// The door's DOS memory block and function 4Ah over it.
#include "platform/ems/program_block.h"

#include <cstring>

#include "platform/dos/dos.h"

namespace {

struct ProgramBlockState {
  uint8_t* Start = nullptr;
  uint32_t FullParagraphs = 0;  // the size at start-up
  uint32_t Paragraphs = 0;      // the size now
  uint32_t FailCountdown = 0;   // resizes left before the failing one; 0 = none
  int FailError = 0;
};

ProgramBlockState& Block() {
  static ProgramBlockState state;
  return state;
}

}  // namespace

void DosSetProgramBlock(uint8_t* start, uint32_t bytes) {
  Block() = ProgramBlockState{start, bytes / 16, bytes / 16};
}

uint8_t* DosProgramBlockStart() { return Block().Start; }

uint32_t DosProgramBlockParagraphs() { return Block().Paragraphs; }

int DosResizeProgramBlock(uint32_t paragraphs) {
  ProgramBlockState& block = Block();
  if (block.FailCountdown != 0 && --block.FailCountdown == 0) return block.FailError;
  if (block.Start == nullptr || paragraphs > block.FullParagraphs) return DosNotEnoughMemory;
  if (paragraphs < block.Paragraphs)
    std::memset(block.Start + paragraphs * 16, ChildFillByte,
                (block.Paragraphs - paragraphs) * 16);
  block.Paragraphs = paragraphs;
  return DosOk;
}

void DosFailResize(uint32_t n, int error) {
  Block().FailCountdown = n;
  Block().FailError = error;
}

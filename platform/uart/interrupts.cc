// The vector table, the interrupt flag and the 8259, with delivery of the
// latched requests to the installed handlers.
#include "platform/uart/interrupts.h"

#include <bit>

namespace {

constexpr uint8_t FirstIrqVector = 0x08;  // IRQ 0..7 use vectors 08h..0Fh

struct InterruptMachine {
  InterruptHandler Vectors[256] = {};
  bool InterruptFlag = true;        // the door starts with interrupts enabled
  uint8_t Mask = PicStartMask;      // IMR, port 21h
  uint8_t InService = 0;            // ISR
  uint8_t Requests = 0;             // IRR: edges latched, not yet delivered
};

InterruptMachine TheMachine;  // plain data: ready before any code runs

inline InterruptMachine& Machine() { return TheMachine; }

// The highest-priority request that may interrupt now, or -1. IRQ 0 ranks
// first; one in service holds back itself and every one ranked below it.
int NextDeliverable(const InterruptMachine& m) {
  unsigned ready = m.Requests & ~m.Mask;
  if (m.InService != 0) ready &= unsigned(m.InService & -m.InService) - 1;
  return ready == 0 ? -1 : std::countr_zero(ready);
}

}  // namespace

InterruptHandler GetIntVec(uint8_t vector) { return Machine().Vectors[vector]; }
void SetIntVec(uint8_t vector, InterruptHandler handler) { Machine().Vectors[vector] = handler; }

void DisableInterrupts() { Machine().InterruptFlag = false; }

void EnableInterrupts() {
  InterruptMachine& m = Machine();
  m.InterruptFlag = true;
  if (m.Requests & ~m.Mask) DeliverInterrupts();
}

bool InterruptsEnabled() { return Machine().InterruptFlag; }

uint8_t PicRead(uint16_t address) {
  InterruptMachine& m = Machine();
  return address == PicMaskPort ? m.Mask : m.Requests;
}

void PicWrite(uint16_t address, uint8_t value) {
  InterruptMachine& m = Machine();
  if (address == PicMaskPort) {
    m.Mask = value;
  } else if (value == PicEndOfInterrupt) {
    m.InService &= uint8_t(m.InService - 1);  // clears the highest-priority bit in service
  }
}

bool PicRaise(uint8_t risenLines) {
  InterruptMachine& m = Machine();
  m.Requests |= risenLines;
  return m.InterruptFlag && NextDeliverable(m) >= 0;
}

void DeliverInterrupts() {
  InterruptMachine& m = Machine();
  while (m.InterruptFlag && (m.Requests & ~m.Mask)) {
    int irq = NextDeliverable(m);
    if (irq < 0) return;
    InterruptHandler handler = m.Vectors[FirstIrqVector + irq];
    uint8_t bit = uint8_t(1u << irq);
    m.Requests &= ~bit;
    if (handler == nullptr) continue;  // nobody home: the request is dropped
    m.InService |= bit;
    m.InterruptFlag = false;  // INT clears IF; the handler's IRET restores it
    handler();
    m.InterruptFlag = true;
  }
}

void ResetInterrupts() { Machine() = InterruptMachine(); }

uint8_t PicInService() { return Machine().InService; }
uint8_t PicRequests() { return Machine().Requests; }

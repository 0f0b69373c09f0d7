// The vector table, the interrupt flag and the 8259, with delivery of the
// latched requests to the installed handlers.
#include "platform/uart/interrupts.h"

namespace {

constexpr uint8_t FirstIrqVector = 0x08;  // IRQ 0..7 use vectors 08h..0Fh

inline InterruptMachine& Machine() { return TheInterruptMachine; }

}  // namespace

InterruptMachine TheInterruptMachine;  // plain data: ready before any code runs

InterruptHandler GetIntVec(uint8_t vector) { return Machine().Vectors[vector]; }
void SetIntVec(uint8_t vector, InterruptHandler handler) { Machine().Vectors[vector] = handler; }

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

void DeliverInterrupts() {
  InterruptMachine& m = Machine();
  while (m.InterruptFlag && (m.Requests & ~m.Mask)) {
    int irq = PicNextDeliverable(m);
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

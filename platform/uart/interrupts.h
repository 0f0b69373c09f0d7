// The PC's interrupt side: the vector table (get, set), the processor's
// interrupt flag, and the 8259 interrupt controller on ports 20h and 21h.
// Interrupts are delivered on the door's own thread: whenever the door
// enables interrupts, touches an I/O port with interrupts enabled, or waits.
#pragma once

#include <bit>
#include <cstdint>

// An interrupt service routine; nullptr stands for the BIOS's bare return.
using InterruptHandler = void (*)();

InterruptHandler GetIntVec(uint8_t vector);
void SetIntVec(uint8_t vector, InterruptHandler handler);

// The 8259 as the I/O ports see it (20h command, 21h mask).
constexpr uint16_t PicCommandPort = 0x20;
constexpr uint16_t PicMaskPort = 0x21;
constexpr uint8_t PicEndOfInterrupt = 0x20;  // non-specific EOI
constexpr uint8_t PicStartMask = 0xB8;       // IRQ 3, 4, 5 and 7 masked, as at DOS start
uint8_t PicRead(uint16_t address);
void PicWrite(uint16_t address, uint8_t value);

// The vector table, the flag and the 8259's registers: changed only by the
// procedures of this header, and here only so that the ones the bus calls
// for every byte a driver transmits can be inline.
struct InterruptMachine {
  InterruptHandler Vectors[256] = {};
  bool InterruptFlag = true;        // the door starts with interrupts enabled
  uint8_t Mask = PicStartMask;      // IMR, port 21h
  uint8_t InService = 0;            // ISR
  uint8_t Requests = 0;             // IRR: edges latched, not yet delivered
};
extern InterruptMachine TheInterruptMachine;

// Of these request lines, the ones the controller lets through now: not
// masked, and ranked above any in service (IRQ 0 ranks first; one in
// service holds back itself and every one ranked below it).
inline unsigned PicPassing(const InterruptMachine& m, unsigned lines) {
  unsigned ready = lines & ~m.Mask;
  if (m.InService != 0) ready &= unsigned(m.InService & -m.InService) - 1;
  return ready;
}

// The highest-priority request that may interrupt now, or -1.
inline int PicNextDeliverable(const InterruptMachine& m) {
  unsigned ready = PicPassing(m, m.Requests);
  return ready == 0 ? -1 : std::countr_zero(ready);
}

// Whether a request on one of these lines would interrupt at once.
inline bool PicWouldInterrupt(uint8_t lines) {
  const InterruptMachine& m = TheInterruptMachine;
  return m.InterruptFlag && PicPassing(m, lines) != 0;
}

// Request lines of IRQ 0..7 that have just risen. The 8259 latches a
// request on a rising edge, as the PC programs it; the bus follows the lines
// the devices drive and reports only their rises, as a fall latches nothing.
// True when a request was latched that can interrupt now (the flag set, the
// IRQ unmasked and none of equal or higher priority in service), so that
// only then does the caller need DeliverInterrupts. A rise whose request is
// still latched changes nothing: every request is delivered as soon as it
// can interrupt (at its raise, STI, a new mask, an end of interrupt or a
// handler's return), so none that could is waiting, and a transmitting
// driver's line, which rises again for every byte, costs only this look.
inline bool PicRaise(uint8_t risenLines) {
  InterruptMachine& m = TheInterruptMachine;
  if ((risenLines & ~m.Requests) == 0) return false;
  m.Requests |= risenLines;
  return m.InterruptFlag && PicNextDeliverable(m) >= 0;
}

// Runs the handlers of the unmasked requests waiting, highest priority first,
// while the interrupt flag is set.
void DeliverInterrupts();

// CLI and STI. EnableInterrupts delivers every request that is waiting.
inline void DisableInterrupts() { TheInterruptMachine.InterruptFlag = false; }
inline void EnableInterrupts() {
  InterruptMachine& m = TheInterruptMachine;
  m.InterruptFlag = true;
  if (m.Requests & ~m.Mask) DeliverInterrupts();
}
inline bool InterruptsEnabled() { return TheInterruptMachine.InterruptFlag; }

// Vectors, flag and controller as at power-on (for tests).
void ResetInterrupts();

// For tests: the controller's in-service and request registers.
uint8_t PicInService();
uint8_t PicRequests();

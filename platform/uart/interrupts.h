// The PC's interrupt side: the vector table (get, set), the processor's
// interrupt flag, and the 8259 interrupt controller on ports 20h and 21h.
// Interrupts are delivered on the door's own thread: whenever the door
// enables interrupts, touches an I/O port with interrupts enabled, or waits.
#pragma once

#include <cstdint>

// An interrupt service routine; nullptr stands for the BIOS's bare return.
using InterruptHandler = void (*)();

InterruptHandler GetIntVec(uint8_t vector);
void SetIntVec(uint8_t vector, InterruptHandler handler);

// CLI and STI. EnableInterrupts delivers every request that is waiting.
void DisableInterrupts();
void EnableInterrupts();
bool InterruptsEnabled();

// The 8259 as the I/O ports see it (20h command, 21h mask).
constexpr uint16_t PicCommandPort = 0x20;
constexpr uint16_t PicMaskPort = 0x21;
constexpr uint8_t PicEndOfInterrupt = 0x20;  // non-specific EOI
constexpr uint8_t PicStartMask = 0xB8;       // IRQ 3, 4, 5 and 7 masked, as at DOS start
uint8_t PicRead(uint16_t address);
void PicWrite(uint16_t address, uint8_t value);

// Request lines of IRQ 0..7 that have just risen. The 8259 latches a
// request on a rising edge, as the PC programs it; the bus follows the lines
// the devices drive and reports only their rises, as a fall latches nothing.
// True when a request was latched that can interrupt now (the flag set, the
// IRQ unmasked and none of equal or higher priority in service), so that
// only then does the caller need DeliverInterrupts.
bool PicRaise(uint8_t risenLines);

// Runs the handlers of the unmasked requests waiting, highest priority first,
// while the interrupt flag is set.
void DeliverInterrupts();

// Vectors, flag and controller as at power-on (for tests).
void ResetInterrupts();

// For tests: the controller's in-service and request registers.
uint8_t PicInService();
uint8_t PicRequests();

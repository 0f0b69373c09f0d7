// The machine's I/O port bus with the emulated UARTs of COM1..COM4 (3F8h,
// 2F8h, 3E8h, 2E8h) and the 8259 (20h, 21h); the driver's 1 ms wait step;
// and the test controls of the UARTs' line side.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/uart/interrupts.h"

// IN and OUT. A port no device answers reads FFh. With interrupts enabled,
// a request raised by the access is delivered before the call returns.
uint8_t PortIn(uint16_t address);
void PortOut(uint16_t address, uint8_t value);
// REP OUTSB: the bytes written to one port in order, with the effect of as
// many PortOut (a driver fills a 16550A's transmit FIFO with it).
void PortOutString(uint16_t address, const uint8_t* bytes, size_t count);

// Other devices (the CGA status port 3DAh) answer their own ports.
void AttachPortDevice(uint16_t first, uint16_t last, uint8_t (*in)(uint16_t),
                      void (*out)(uint16_t, uint8_t));

// One step of the driver's waits: 1 ms blocked in poll() on the line and
// the keyboard (less only when the line moved), then delivers what came in
// as interrupts.
void UartWaitStep();

// The hardware's turn without waiting, for a door that looks for a key or
// for carrier while it works: what the lines brought is taken in, what was
// collected goes out, the modem lines are read again and the interrupts are
// raised, as the real chips would have done by now. A look at the lines
// costs a poll(), so it is taken at most every LineFlushAgeMs (and not at
// all without a host line).
void UartServiceNow();

// Writes what the UARTs collected for their lines, waiting up to a second
// for a slow line (the driver's close does this through the 8259 mask).
void UartFlushLines();

// The descriptors the host hands over as lines ("fd:N" in NORDA_COM1..4),
// which the program keeps when it drops what else it inherited.
std::vector<int> UartHandedLines();

// ---------------------------------------------------------------- for tests

// Closes the lines opened here and resets UARTs, vectors, interrupt flag and
// 8259; NORDA_COMn are read again at the next access to each UART.
void UartResetMachine();

// Port 1..4 gets a scripted line: CTS, DSR and DCD up, every byte the UART
// transmits kept for UartTestTakeSent.
void UartUseTestLine(int port);
// Bytes arrive from the line; interrupts are delivered at once when enabled.
void UartTestReceive(int port, const std::string& bytes);
std::string UartTestTakeSent(int port);
// The modem's CTS (10h), DSR (20h), RI (40h) and DCD (80h).
void UartTestSetModemInputs(int port, uint8_t msrLines);
// Held: the transmit register stays full (a line that takes nothing).
void UartTestHoldTransmitter(int port, bool held);
// A 16550A whose FIFO another program left on: IIR reads C1h when idle.
void UartTestPresentFifo(int port, bool on);
// An 8250 or 16450 in the port's place: no FIFO, its control writes ignored.
void UartTestOmitFifo(int port);
// Overrun, parity, framing (02h, 04h, 08h) or a break (10h) on the line.
void UartTestLineError(int port, uint8_t lsrBits);
// The modem-control register as the modem sees it.
uint8_t UartTestModemControl(int port);

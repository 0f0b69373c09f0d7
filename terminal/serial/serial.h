// The door's interrupt-driven driver for COM1..COM4 (8250/16450 UARTs, and
// a 16550A's transmit FIFO while a port is open): receive and transmit rings
// per port, shared interrupt lines, RTS/CTS flow control. It reaches the
// hardware only through the UART stand-in's port reads and writes,
// interrupt vectors and interrupt flag.
#pragma once

#include <cstddef>
#include <cstdint>

// Result code of the last OpenPort: 0 no error, 1 port, 2 speed, 3 data
// bits, 4 stop bits, 5 parity, 6 buffer size, 7 memory, 8 no usable UART,
// 9 no free interrupt slot.
extern uint8_t PortError;

// Opens a port (1..4) at speed with data bits, stop bits and a parity
// character (N, O, E, 1 mark, 0 space). True when open and PortError is 0.
bool OpenPort(uint8_t port, uint32_t speed, uint8_t dataBits, uint8_t stopBits, char parity);

// Drains and closes the port; drop also switches off the UART's interrupts
// and the modem-control outputs, which hangs the modem up.
void ClosePort(uint8_t port, bool drop);

// True when the byte was queued or sent; false after the 1000 ms time-out.
bool SendByte(uint8_t port, uint8_t byte);

// Sends a run of bytes in order as SendByte sends each one, every byte with
// its own time-out, but starts the transmitter once for what the ring takes
// instead of once per byte. Returns how many were queued or sent; a byte
// that met a full ring for the whole time-out is lost and the next tried.
size_t SendBytes(uint8_t port, const uint8_t* bytes, size_t count);

// ReceiveByte, CarrierPresent and TxCount look without waiting; the line
// gets its turn first (UartServiceNow), so a door busy with work still sees
// what the caller sent, whether the carrier is there and what has left.

// True and the byte when one was waiting.
bool ReceiveByte(uint8_t port, uint8_t& byte);

// Data carrier detect, read from the modem-status register now.
bool CarrierPresent(uint8_t port);

uint16_t RxCount(uint8_t port);
uint16_t TxCount(uint8_t port);

// Throws away every byte waiting in the transmit ring.
void FlushTx(uint8_t port);

// Throws away every byte received: those in the receive ring and those the
// line holds now, taken in until the line brings no more (a second at most,
// against a sender that never stops).
void FlushRx(uint8_t port);

// Output flow control by CTS (the door turns it on after its first open).
void SetCtsFlow(uint8_t port, bool on);

// One step of a wait on the line: 1 ms blocked in poll() on the line and
// the keyboard (less only when the line moved), then the interrupts of
// whatever came. A loop that waits for TxCount to reach 0 calls it, so the
// line moves and the processor rests.
void SerialWaitStep();

// The serial driver's state: one PortState per COM port and the four
// IrqSlots, shared between the main program and the interrupt routine.
// The door reaches them only through serial.h; tests look inside.
#pragma once

#include <cstdint>

#include "platform/uart/interrupts.h"

constexpr int SerialPortCount = 4;
constexpr int IrqSlotCount = 4;
constexpr uint16_t DefaultBufferSize = 2048;  // bytes, each ring
constexpr int SerialTimeoutSteps = 1000;      // 1 ms steps for sending and draining

constexpr uint8_t XonByte = 0x11;
constexpr uint8_t XoffByte = 0x13;
constexpr uint8_t LineStatusTimeOut = 0x80;   // a send or drain gave up
constexpr uint8_t LineStatusOverflow = 0x02;  // a byte met a full receive ring

// A 16550A's FIFO: turned on by its control register (base+2 written) while
// the port is open, seen in bits 6 and 7 of the identification register, and
// filled with up to FifoBytes for each transmitter-empty interrupt.
constexpr uint8_t FifoControlOn = 0x01;
constexpr uint8_t FifoOnIdBits = 0xC0;
constexpr uint8_t FifoBytes = 16;

struct PortState {
  bool Open = false;
  uint8_t Slot = 0;             // IrqSlot 1..4 serving the port; 0 none
  uint8_t Irq = 0;              // interrupt line (4 or 3)
  uint8_t Vector = 0;           // interrupt vector (0Ch or 0Bh)
  uint16_t Base = 0;            // UART base address (3F8h ...)
  uint8_t LineStatus = 0;       // last LSR read; 80h after a time-out, 02h after an overflow
  uint8_t ModemStatus = 0;      // last MSR read
  bool XonXoffOutputFlow = false;  // XOFF from the line holds the transmitter
  bool CtsOutputFlow = false;      // CTS low holds the transmitter
  bool DsrOutputFlow = false;      // DSR low holds the transmitter
  bool DcdOutputFlow = false;      // carrier low holds the transmitter
  bool XonXoffInputFlow = false;   // the driver sends XOFF/XON to pause the sender
  bool RtsInputFlow = true;        // the driver drops and raises RTS
  bool DtrInputFlow = false;       // the driver drops and raises DTR
  bool PassXonXoff = true;         // received 11h and 13h are stored as data
  bool TransmitEnabled = true;     // no output hold is in force
  bool ReceiveFlowOn = true;       // the sender may send
  bool HeldByXoff = false;
  bool HeldByCts = false;
  bool HeldByDsr = false;
  bool HeldByDcd = false;
  bool TransmitterIdle = true;     // no byte of ours in the UART's transmit register
  uint8_t TransmitRoom = 1;        // bytes the UART takes per transmitter-empty interrupt
  uint8_t PendingFlowByte = 0;     // XON or XOFF to send before the next buffered byte
  uint8_t* RxBuffer = nullptr;
  uint16_t RxSize = DefaultBufferSize;
  uint16_t RxHead = 0;             // written by the interrupt routine
  uint16_t RxTail = 0;             // read by the main program
  uint8_t* TxBuffer = nullptr;
  uint16_t TxSize = DefaultBufferSize;
  uint16_t TxHead = 0;             // written by the main program
  uint16_t TxTail = 0;             // read by the interrupt routine
  bool RxOwned = true;             // the driver allocates and frees the ring
  bool TxOwned = true;
};

struct IrqSlot {
  uint8_t Count = 0;                  // open ports on this vector; 0 = free
  uint8_t Vector = 0;
  InterruptHandler SavedVector = nullptr;  // put back when the slot empties
  uint16_t NextStart = 1;             // round-robin start, position 1..Count
  uint8_t PortList[SerialPortCount] = {};  // positions 1..Count at [0..Count-1]
};

// The driver's whole state, one record so that a test can start afresh.
struct SerialDriverState {
  PortState Ports[SerialPortCount + 1];  // [1..4]; [0] unused
  IrqSlot Slots[IrqSlotCount + 1];       // [1..4]; [0] unused
  bool ExitHandlerAdded = false;
};
extern SerialDriverState Serial;

// Every port and slot at its start values (for tests; the buffers of open
// ports are freed, nothing is written to the hardware).
void ResetSerialDriver();

// The interrupt routine's work for slot 1..4.
void ServiceIrq(uint8_t slot);

// The interrupt entry point of slot 1..4.
InterruptHandler SlotEntryPoint(uint8_t slot);

// Bytes waiting in a ring of the given size.
inline uint16_t RingCount(uint16_t head, uint16_t tail, uint16_t size) {
  return head >= tail ? uint16_t(head - tail) : uint16_t(head + size - tail);
}
inline uint16_t RingNext(uint16_t position, uint16_t size) {
  return uint16_t(position + 1 == size ? 0 : position + 1);
}

// Internal steps shared by the driver's files.
void StartTransmit(PortState& port);
void PauseReceive(PortState& port);
void ResumeReceive(PortState& port);
void SetDtr(PortState& port, bool on);
void SetRts(PortState& port, bool on);
// Held by CTS, DSR and DCD from the stored modem status.
void ComputeModemHolds(PortState& port);
// The same, then the transmitter held or started to match.
void ApplyModemHolds(PortState& port);

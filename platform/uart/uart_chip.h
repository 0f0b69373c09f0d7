// The UART as a byte pump: the 8250/16450 registers and a 16550A's FIFO
// control, what reading and writing them does, and the interrupt
// identification. No host I/O here: the line side feeds received bytes in
// and takes transmitted bytes out.
//
// Registers, relative to the base address:
//   +0  RBR (read) / THR (write); DLL while LCR bit 7 (DLAB) is set
//   +1  IER: 01h received data, 02h transmitter empty, 04h line status,
//       08h modem status; DLM while DLAB is set
//   +2  IIR (read): 01h nothing pending, 06h line status, 04h received data,
//       02h transmitter empty, 00h modem status; bits 6-7 set with a FIFO on
//   +2  FCR (write): bit 0 turns the FIFOs on (off at power-on); a driver
//       may then write up to 16 bytes to THR for each transmitter-empty
//       interrupt. Bytes written are kept until the line side takes them and
//       received bytes enter RBR one at a time (a trigger level of one byte),
//       so the FIFO resets of bits 1 and 2 have nothing more to clear.
//   +3  LCR   +4 MCR: 01h DTR, 02h RTS, 04h OUT1, 08h OUT2 (gates the IRQ)
//   +5  LSR: 01h data ready, 02h overrun, 04h parity, 08h framing,
//       10h break, 20h THR empty, 40h transmitter empty
//   +6  MSR: 01h delta CTS, 02h delta DSR, 04h ring ended, 08h delta DCD,
//       10h CTS, 20h DSR, 40h RI, 80h DCD   +7 scratch
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace uart_reg {
constexpr uint8_t Data = 0, Ier = 1, Iir = 2, Lcr = 3, Mcr = 4, Lsr = 5, Msr = 6, Scratch = 7;
}

constexpr uint8_t LcrDlab = 0x80;
constexpr uint8_t McrDtr = 0x01, McrRts = 0x02, McrOut2 = 0x08;
constexpr uint8_t LsrDataReady = 0x01, LsrOverrun = 0x02, LsrBreak = 0x10;
constexpr uint8_t LsrErrors = 0x1E, LsrThrEmpty = 0x20, LsrTxEmpty = 0x40;
constexpr uint8_t MsrCts = 0x10, MsrDsr = 0x20, MsrDcd = 0x80, MsrDeltas = 0x0F;
constexpr uint8_t IirNone = 0x01, IirFifoBits = 0xC0;
constexpr uint8_t FcrEnable = 0x01;

struct UartChip {
  bool Present = false;       // a chip answers at this address (else reads FFh)
  bool HasFifo = true;        // a 16550A; else an 8250/16450, which ignores FCR
  bool FifoOn = false;        // FCR bit 0: the 16550A's FIFOs are on
  uint8_t Rbr = 0;            // byte in the receive buffer register
  uint8_t Ier = 0;
  uint8_t Lcr = 0;
  uint8_t Mcr = 0;
  uint8_t Lsr = LsrThrEmpty | LsrTxEmpty;
  uint8_t Msr = 0;
  uint8_t Scratch = 0;
  uint16_t Divisor = 12;      // 9600 bit/s
  bool ThrePending = false;   // a transmitter-empty interrupt not yet identified
  bool TxRoom = true;         // the line side takes another byte now
  std::vector<uint8_t> Incoming;  // bytes from the line waiting to enter RBR
  size_t IncomingPos = 0;         // next of them
  // Bytes transmitted, not yet taken by the line side: the first
  // OutgoingCount of OutgoingSpace, which only grows, so that taking a byte
  // is a store and a count.
  std::vector<uint8_t> OutgoingSpace;
  size_t OutgoingCount = 0;
};

uint8_t ChipRead(UartChip& chip, uint8_t reg);
void ChipWrite(UartChip& chip, uint8_t reg, uint8_t value);

// The interrupt causes the chip has now, in IER bit positions (01h received
// data, 02h transmitter empty, 04h line status, 08h modem status). Inline,
// as the bus looks at them after every access that may change them.
inline uint8_t ChipCauses(const UartChip& chip) {
  return uint8_t(((chip.Lsr & LsrDataReady) ? 0x01 : 0) | (chip.ThrePending ? 0x02 : 0) |
                 ((chip.Lsr & LsrErrors) ? 0x04 : 0) | ((chip.Msr & MsrDeltas) ? 0x08 : 0));
}

// The IIR value now, without the side effect of reading it: the enabled
// cause of highest priority (line status, received data, transmitter empty,
// modem status). Asked in that order, so that a transmitting driver's read
// finds its answer after two quick misses.
inline uint8_t ChipInterruptId(const UartChip& chip) {
  uint8_t enabled = chip.Ier;
  uint8_t id = 0x01;
  if ((chip.Lsr & LsrErrors) && (enabled & 0x04)) {
    id = 0x06;
  } else if ((chip.Lsr & LsrDataReady) && (enabled & 0x01)) {
    id = 0x04;
  } else if (chip.ThrePending && (enabled & 0x02)) {
    id = 0x02;
  } else if ((chip.Msr & MsrDeltas) && (enabled & 0x08)) {
    id = 0x00;
  }
  return chip.FifoOn ? uint8_t(id | IirFifoBits) : id;
}

// The chip drives its IRQ line: an enabled cause and OUT2 set. The
// transmitter-empty cause is looked at first, as it is the one that raises
// the line again after every byte a driver transmits.
inline bool ChipIrqLine(const UartChip& chip) {
  if (!chip.Present || !(chip.Mcr & McrOut2)) return false;
  return (chip.ThrePending && (chip.Ier & 0x02)) || (ChipCauses(chip) & chip.Ier) != 0;
}

// THR written (DLAB off) and IIR read: the two registers a transmitting
// driver's interrupt routine touches for every byte, so inline for the bus.
// ChipTakeByte is the THR write of a present chip whose space has room.
inline void ChipTakeByte(UartChip& chip, uint8_t value) {
  chip.OutgoingSpace[chip.OutgoingCount++] = value;
  chip.ThrePending = false;
  chip.Lsr &= ~(LsrThrEmpty | LsrTxEmpty);  // until the line side says it has room
}
void ChipGrowOutgoing(UartChip& chip);
inline void ChipTransmit(UartChip& chip, uint8_t value) {
  if (!chip.Present) return;
  if (chip.OutgoingCount == chip.OutgoingSpace.size()) ChipGrowOutgoing(chip);
  ChipTakeByte(chip, value);
}

inline uint8_t ChipReadIir(UartChip& chip) {
  if (!chip.Present) return 0xFF;
  uint8_t id = ChipInterruptId(chip);
  if ((id & 0x0F) == 0x02) chip.ThrePending = false;  // identifying it ends the THRE interrupt
  return id;
}

// The line side: bytes received, room for more transmitted bytes, modem
// inputs (CTS, DSR, DCD as MSR bits 4, 5, 7) and line errors or a break.
void ChipReceive(UartChip& chip, const uint8_t* bytes, size_t count);
bool ChipWantsInput(const UartChip& chip);  // everything received so far went to RBR
// Inline: the line side gives room back after nearly every transmitted byte.
inline void ChipSetTxRoom(UartChip& chip, bool room) {
  chip.TxRoom = room;
  if (room && !(chip.Lsr & LsrThrEmpty)) {
    chip.Lsr |= LsrThrEmpty | LsrTxEmpty;
    chip.ThrePending = true;
  }
}
void ChipSetModemInputs(UartChip& chip, uint8_t lines);
void ChipLineError(UartChip& chip, uint8_t lsrBits);

// Speed in bit/s from the divisor latch (0 when the divisor is 0).
uint32_t ChipSpeed(const UartChip& chip);

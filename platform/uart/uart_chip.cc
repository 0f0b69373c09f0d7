// The UART's register model.
#include "platform/uart/uart_chip.h"

namespace {

// RBR is refilled only after it has been read, so bytes queue in Incoming and none overwrites
// another. Once the last queued byte has been taken, the next call empties the vector and resets
// its position.
void LoadNextByte(UartChip& chip) {
  if (chip.IncomingPos >= chip.Incoming.size()) {
    chip.Incoming.clear();
    chip.IncomingPos = 0;
    return;
  }
  if (chip.Lsr & LsrDataReady) return;
  chip.Rbr = chip.Incoming[chip.IncomingPos++];
  chip.Lsr |= LsrDataReady;
}

void WriteIer(UartChip& chip, uint8_t value) {
  // Setting 02h while THR is already empty raises the interrupt at once, which lets a driver start
  // sending from its interrupt routine. Writing 02h again while it is set raises nothing new.
  bool threNewlyOn = (value & 0x02) && !(chip.Ier & 0x02);
  chip.Ier = value & 0x0F;
  if (threNewlyOn && (chip.Lsr & LsrThrEmpty)) chip.ThrePending = true;
}

}  // namespace

uint8_t ChipRead(UartChip& chip, uint8_t reg) {
  if (!chip.Present) return 0xFF;
  bool dlab = chip.Lcr & LcrDlab;
  switch (reg) {
    case uart_reg::Data: {
      if (dlab) return uint8_t(chip.Divisor & 0xFF);
      uint8_t value = chip.Rbr;
      // Data ready must fall before LoadNextByte, which otherwise returns early and leaves the
      // next byte waiting.
      chip.Lsr &= ~LsrDataReady;
      LoadNextByte(chip);
      return value;
    }
    case uart_reg::Ier:
      return dlab ? uint8_t(chip.Divisor >> 8) : chip.Ier;
    case uart_reg::Iir:
      return ChipReadIir(chip);
    case uart_reg::Lcr:
      return chip.Lcr;
    case uart_reg::Mcr:
      return chip.Mcr;
    case uart_reg::Lsr: {
      uint8_t value = chip.Lsr;
      chip.Lsr &= ~LsrErrors;
      return value;
    }
    case uart_reg::Msr: {
      uint8_t value = chip.Msr;
      chip.Msr &= ~MsrDeltas;
      return value;
    }
    default:
      return chip.Scratch;
  }
}

void ChipWrite(UartChip& chip, uint8_t reg, uint8_t value) {
  if (!chip.Present) return;
  bool dlab = chip.Lcr & LcrDlab;
  switch (reg) {
    case uart_reg::Data:
      if (dlab) {
        chip.Divisor = uint16_t((chip.Divisor & 0xFF00) | value);
      } else {
        ChipTransmit(chip, value);
      }
      break;
    case uart_reg::Ier:
      if (dlab) {
        chip.Divisor = uint16_t((chip.Divisor & 0x00FF) | (value << 8));
      } else {
        WriteIer(chip, value);
      }
      break;
    case uart_reg::Lcr:
      chip.Lcr = value;
      break;
    case uart_reg::Mcr:
      chip.Mcr = value & 0x1F;
      break;
    case uart_reg::Iir:
      if (chip.HasFifo) chip.FifoOn = value & FcrEnable;  // FCR shares IIR's address
      break;
    case uart_reg::Scratch:
      chip.Scratch = value;
      break;
    default:
      break;  // LSR and MSR are read-only
  }
}

void ChipGrowOutgoing(UartChip& chip) {
  // The space goes 0, 64, 128 and so on, so ChipTransmit has room for its byte even on the first
  // call.
  chip.OutgoingSpace.resize(chip.OutgoingSpace.size() < 64 ? 64 : chip.OutgoingSpace.size() * 2);
}

void ChipReceive(UartChip& chip, const uint8_t* bytes, size_t count) {
  chip.Incoming.insert(chip.Incoming.end(), bytes, bytes + count);
  LoadNextByte(chip);
}

bool ChipWantsInput(const UartChip& chip) {
  return chip.IncomingPos >= chip.Incoming.size();
}

void ChipSetModemInputs(UartChip& chip, uint8_t lines) {
  lines &= 0xF0;
  uint8_t old = chip.Msr & 0xF0;
  uint8_t changed = old ^ lines;
  uint8_t deltas = 0;
  if (changed & MsrCts) deltas |= 0x01;
  if (changed & MsrDsr) deltas |= 0x02;
  // Only the end of a ring counts: RI going from 40h to 0 sets 04h, its rise sets nothing.
  if ((old & 0x40) && !(lines & 0x40)) deltas |= 0x04;
  if (changed & MsrDcd) deltas |= 0x08;
  // Deltas add up until MSR is read. From B0h, lines of A0h give A1h; CTS coming back before a
  // read gives B1h, so the short drop still shows.
  chip.Msr = uint8_t(lines | (chip.Msr & MsrDeltas) | deltas);
}

void ChipLineError(UartChip& chip, uint8_t lsrBits) {
  chip.Lsr |= lsrBits & LsrErrors;
  if (lsrBits & LsrBreak) {  // a break arrives as a zero byte with the break bit
    uint8_t zero = 0;
    ChipReceive(chip, &zero, 1);
  }
}

uint32_t ChipSpeed(const UartChip& chip) {
  // The divisor 12 gives 9600 and 1 gives 115200; the test for 0 avoids a division by zero.
  return chip.Divisor == 0 ? 0 : 115200u / chip.Divisor;
}

// The interrupt routine: the four slot entry points and ServiceIrq, which
// serves every port of a slot until its UART has nothing pending.
#include "platform/uart/uart.h"
#include "terminal/serial/serial_state.h"

namespace {

constexpr uint8_t BreakBit = 0x10;
constexpr uint8_t FramingBit = 0x08;

void LineStatusInterrupt(PortState& port) {
  port.LineStatus = PortIn(port.Base + 5);
  if (port.LineStatus & BreakBit) {
    port.LineStatus &= ~FramingBit;  // a break always comes with a framing error
    PortIn(port.Base);
  }
}

void StoreReceived(PortState& port, uint8_t byte) {
  uint16_t next = RingNext(port.RxHead, port.RxSize);
  if (next == port.RxTail) {
    port.LineStatus = LineStatusOverflow;
    return;
  }
  port.RxBuffer[port.RxHead] = byte;
  port.RxHead = next;
}

void ReceivedDataInterrupt(PortState& port) {
  uint8_t byte = PortIn(port.Base);
  bool flowByte = byte == XonByte || byte == XoffByte;
  if (!flowByte || port.PassXonXoff) StoreReceived(port, byte);
  bool anyInputFlow = port.XonXoffInputFlow || port.RtsInputFlow || port.DtrInputFlow;
  if (anyInputFlow && port.ReceiveFlowOn &&
      RingCount(port.RxHead, port.RxTail, port.RxSize) > port.RxSize - port.RxSize / 4) {
    PauseReceive(port);
  }
  if (!port.XonXoffOutputFlow) return;
  if (byte == XoffByte) {
    port.TransmitEnabled = false;
    port.HeldByXoff = true;
  } else if (byte == XonByte) {
    port.HeldByXoff = false;
    if (!port.HeldByCts && !port.HeldByDsr && !port.HeldByDcd) StartTransmit(port);
  }
}

// The pending flow byte first, then bytes at tail, as many as the UART
// takes per interrupt (one, or a FIFO's worth), in at most two pieces round
// the ring's wrap.
void TransmitterEmptyInterrupt(PortState& port) {
  unsigned room = port.TransmitRoom;
  if (port.PendingFlowByte != 0) {
    PortOut(port.Base, port.PendingFlowByte);
    port.PendingFlowByte = 0;
    --room;
  } else if (port.TxHead == port.TxTail || !port.TransmitEnabled) {
    port.TransmitterIdle = true;
    return;
  }
  while (room > 0 && port.TxHead != port.TxTail && port.TransmitEnabled) {
    unsigned upToWrap = (port.TxHead > port.TxTail ? port.TxHead : port.TxSize) - port.TxTail;
    unsigned piece = room < upToWrap ? room : upToWrap;
    PortOutString(port.Base, port.TxBuffer + port.TxTail, piece);
    unsigned next = port.TxTail + piece;
    port.TxTail = uint16_t(next == port.TxSize ? 0 : next);
    room -= piece;
  }
}

void ModemStatusInterrupt(PortState& port) {
  port.ModemStatus = PortIn(port.Base + 6);
  ApplyModemHolds(port);
}

// Acts on the UART's identification until it reports nothing pending.
[[gnu::noinline]] void ServicePort(PortState& port) {
  for (;;) {
    switch (PortIn(port.Base + 2) & ~FifoOnIdBits) {
      case 0x06: LineStatusInterrupt(port); break;
      case 0x04: ReceivedDataInterrupt(port); break;
      case 0x02: TransmitterEmptyInterrupt(port); break;
      case 0x00: ModemStatusInterrupt(port); break;
      default: return;
    }
  }
}

template <uint8_t Slot>
void SlotEntry() {
  ServiceIrq(Slot);
}

}  // namespace

void ServiceIrq(uint8_t slotNumber) {
  EnableInterrupts();
  IrqSlot& slot = Serial.Slots[slotNumber];
  if (slot.Count > 0) {
    slot.NextStart = uint16_t(slot.NextStart + 1 > slot.Count ? 1 : slot.NextStart + 1);
    uint16_t position = slot.NextStart;
    for (uint8_t served = 0; served < slot.Count; ++served) {
      ServicePort(Serial.Ports[slot.PortList[position - 1]]);
      position = uint16_t(position == slot.Count ? 1 : position + 1);
    }
  }
  DisableInterrupts();
  PortOut(PicCommandPort, PicEndOfInterrupt);
}

InterruptHandler SlotEntryPoint(uint8_t slot) {
  static constexpr InterruptHandler Entries[IrqSlotCount + 1] = {
      nullptr, SlotEntry<1>, SlotEntry<2>, SlotEntry<3>, SlotEntry<4>};
  return Entries[slot];
}

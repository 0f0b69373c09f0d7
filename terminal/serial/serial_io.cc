// The main program's side of the rings: sending and receiving bytes, the
// counts, the transmitter start after a hold, and the input flow control.
#include <cstring>

#include "platform/uart/uart.h"
#include "terminal/serial/serial.h"
#include "terminal/serial/serial_state.h"

namespace {

PortState* OpenPortState(uint8_t portNumber) {
  if (portNumber < 1 || portNumber > SerialPortCount) return nullptr;
  PortState& port = Serial.Ports[portNumber];
  return port.Open ? &port : nullptr;
}

bool AnyInputFlow(const PortState& port) {
  return port.XonXoffInputFlow || port.RtsInputFlow || port.DtrInputFlow;
}

// The flow byte goes straight out when the transmitter is idle, else first
// at the next transmitter-empty interrupt.
void SendFlowByte(PortState& port, uint8_t byte) {
  DisableInterrupts();
  if (port.TransmitterIdle) {
    PortOut(port.Base, byte);
    port.TransmitterIdle = false;
  } else {
    port.PendingFlowByte = byte;
  }
  EnableInterrupts();
}

// Waits in 1 ms steps while the transmit ring is full: true when there is
// room, false after the time-out (line status 80h). Progress does not
// restart the count.
bool WaitForRoom(PortState& port) {
  for (int waits = 0; RingNext(port.TxHead, port.TxSize) == port.TxTail; ++waits) {
    if (waits == SerialTimeoutSteps) {
      port.LineStatus = LineStatusTimeOut;
      return false;
    }
    UartWaitStep();
  }
  return true;
}

// With interrupts disabled: the byte at tail straight to the UART when the
// transmitter is idle; the transmitter-empty interrupts send the rest.
void SendNextQueued(PortState& port) {
  if (port.TxHead == port.TxTail || !port.TransmitterIdle) return;
  PortOut(port.Base, port.TxBuffer[port.TxTail]);
  port.TxTail = RingNext(port.TxTail, port.TxSize);
  port.TransmitterIdle = false;
}

// Copies as much of a run as the ring has room for to its head, in at most
// two pieces round the wrap; with interrupts disabled. Returns the count.
size_t QueueRun(PortState& port, const uint8_t* bytes, size_t count) {
  size_t room = size_t(port.TxSize - 1 - RingCount(port.TxHead, port.TxTail, port.TxSize));
  size_t total = count < room ? count : room;
  size_t first = total < size_t(port.TxSize - port.TxHead) ? total : size_t(port.TxSize - port.TxHead);
  memcpy(port.TxBuffer + port.TxHead, bytes, first);
  memcpy(port.TxBuffer, bytes + first, total - first);
  port.TxHead = uint16_t((port.TxHead + total) % port.TxSize);
  return total;
}

void SetModemControlBit(PortState& port, uint8_t bit, bool on) {
  DisableInterrupts();
  uint8_t mcr = PortIn(port.Base + 4);
  PortOut(port.Base + 4, on ? uint8_t(mcr | bit) : uint8_t(mcr & ~bit));
  EnableInterrupts();
}

}  // namespace

void SetDtr(PortState& port, bool on) { SetModemControlBit(port, 0x01, on); }
void SetRts(PortState& port, bool on) { SetModemControlBit(port, 0x02, on); }

void ComputeModemHolds(PortState& port) {
  port.HeldByCts = port.CtsOutputFlow && !(port.ModemStatus & 0x10);
  port.HeldByDsr = port.DsrOutputFlow && !(port.ModemStatus & 0x20);
  port.HeldByDcd = port.DcdOutputFlow && !(port.ModemStatus & 0x80);
}

void ApplyModemHolds(PortState& port) {
  ComputeModemHolds(port);
  if (port.HeldByCts || port.HeldByDsr || port.HeldByDcd || port.HeldByXoff) {
    port.TransmitEnabled = false;
  } else if (!port.TransmitEnabled) {
    StartTransmit(port);
  }
}

void StartTransmit(PortState& port) {
  port.TransmitEnabled = true;
  DisableInterrupts();
  SendNextQueued(port);
  EnableInterrupts();
}

void PauseReceive(PortState& port) {
  if (!port.ReceiveFlowOn) return;
  if (port.XonXoffInputFlow) SendFlowByte(port, XoffByte);
  if (port.DtrInputFlow) SetDtr(port, false);
  if (port.RtsInputFlow) SetRts(port, false);
  port.ReceiveFlowOn = false;
}

void ResumeReceive(PortState& port) {
  if (port.ReceiveFlowOn) return;
  if (port.XonXoffInputFlow) SendFlowByte(port, XonByte);
  if (port.DtrInputFlow) SetDtr(port, true);
  if (port.RtsInputFlow) SetRts(port, true);
  port.ReceiveFlowOn = true;
}

bool SendByte(uint8_t portNumber, uint8_t byte) {
  PortState* found = OpenPortState(portNumber);
  if (found == nullptr) return false;
  PortState& port = *found;
  if (!WaitForRoom(port)) return false;
  DisableInterrupts();
  if (port.TransmitEnabled && port.TransmitterIdle) {
    PortOut(port.Base, byte);
    port.TransmitterIdle = false;
  } else {
    port.TxBuffer[port.TxHead] = byte;
    port.TxHead = RingNext(port.TxHead, port.TxSize);
  }
  EnableInterrupts();
  return true;
}

size_t SendBytes(uint8_t portNumber, const uint8_t* bytes, size_t count) {
  PortState* found = OpenPortState(portNumber);
  if (found == nullptr) return 0;
  PortState& port = *found;
  size_t sent = 0;
  for (size_t next = 0; next < count;) {
    if (!WaitForRoom(port)) {
      ++next;  // this byte is lost; the next one gets its own time-out
      continue;
    }
    DisableInterrupts();
    size_t queued = QueueRun(port, bytes + next, count - next);
    if (port.TransmitEnabled) SendNextQueued(port);
    EnableInterrupts();  // the transmitter-empty interrupts hand on the rest
    next += queued;
    sent += queued;
  }
  return sent;
}

bool ReceiveByte(uint8_t portNumber, uint8_t& byte) {
  PortState* found = OpenPortState(portNumber);
  if (found == nullptr) return false;
  PortState& port = *found;
  UartServiceNow();  // the receive interrupts that would have come by now
  bool got = port.RxHead != port.RxTail;
  if (got) {
    byte = port.RxBuffer[port.RxTail];
    DisableInterrupts();
    port.RxTail = RingNext(port.RxTail, port.RxSize);
    EnableInterrupts();
  }
  if (!port.ReceiveFlowOn && AnyInputFlow(port) &&
      RingCount(port.RxHead, port.RxTail, port.RxSize) < port.RxSize / 2) {
    ResumeReceive(port);
  }
  return got;
}

bool CarrierPresent(uint8_t portNumber) {
  if (portNumber < 1 || portNumber > SerialPortCount) return false;
  UartServiceNow();  // the modem lines as they are now
  return PortIn(Serial.Ports[portNumber].Base + 6) & 0x80;
}

uint16_t RxCount(uint8_t portNumber) {
  PortState* port = OpenPortState(portNumber);
  if (port == nullptr) return 0;
  DisableInterrupts();
  uint16_t count = RingCount(port->RxHead, port->RxTail, port->RxSize);
  EnableInterrupts();
  return count;
}

uint16_t TxCount(uint8_t portNumber) {
  PortState* port = OpenPortState(portNumber);
  if (port == nullptr) return 0;
  UartServiceNow();  // the transmit interrupts that would have come by now
  DisableInterrupts();
  uint16_t count = RingCount(port->TxHead, port->TxTail, port->TxSize);
  EnableInterrupts();
  return count;
}

void FlushTx(uint8_t portNumber) {
  PortState* port = OpenPortState(portNumber);
  if (port == nullptr) return;
  DisableInterrupts();
  port->TxTail = port->TxHead;
  EnableInterrupts();
}

void FlushRx(uint8_t portNumber) {
  constexpr int MaxSteps = 1000;  // 1 ms each
  PortState* port = OpenPortState(portNumber);
  if (port == nullptr) return;
  for (int step = 0; step < MaxSteps; ++step) {
    DisableInterrupts();
    bool empty = port->RxHead == port->RxTail;
    port->RxTail = port->RxHead;
    EnableInterrupts();
    if (!port->ReceiveFlowOn && AnyInputFlow(*port)) ResumeReceive(*port);
    if (empty && step > 0) return;
    UartWaitStep();
  }
}

void SerialWaitStep() { UartWaitStep(); }

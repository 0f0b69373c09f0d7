// The main program's side of the rings: sending and receiving bytes, the
// counts, the transmitter start after a hold, and the input flow control.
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
  if (port.TxHead != port.TxTail && port.TransmitterIdle) {
    PortOut(port.Base, port.TxBuffer[port.TxTail]);
    port.TxTail = RingNext(port.TxTail, port.TxSize);
    port.TransmitterIdle = false;
  }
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
  uint16_t next = RingNext(port.TxHead, port.TxSize);
  for (int waits = 0; next == port.TxTail; ++waits) {
    if (waits == SerialTimeoutSteps) {
      port.LineStatus = LineStatusTimeOut;
      return false;
    }
    UartWaitStep();
  }
  DisableInterrupts();
  if (port.TransmitEnabled && port.TransmitterIdle) {
    PortOut(port.Base, byte);
    port.TransmitterIdle = false;
  } else {
    port.TxBuffer[port.TxHead] = byte;
    port.TxHead = next;
  }
  EnableInterrupts();
  return true;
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

void SerialWaitStep() { UartWaitStep(); }

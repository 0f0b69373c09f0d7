// Opening and closing ports: the checks and error codes, the UART set-up,
// the shared interrupt slots, the drain, and the close of every port at exit.
#include <new>

#include "platform/dos/dos.h"
#include "platform/uart/uart.h"
#include "terminal/serial/serial.h"
#include "terminal/serial/serial_state.h"

namespace {

struct PortWiring {
  uint16_t Base;
  uint8_t Irq;
  uint8_t Vector;
};
constexpr PortWiring Wiring[SerialPortCount + 1] = {
    {0, 0, 0}, {0x3F8, 4, 0x0C}, {0x2F8, 3, 0x0B}, {0x3E8, 4, 0x0C}, {0x2E8, 3, 0x0B}};

constexpr uint32_t UartClockDivisor = 115200;
constexpr uint16_t MaxBufferSize = 32767;

void StartValues(SerialDriverState& state) {
  for (int p = 1; p <= SerialPortCount; ++p) {
    PortState& port = state.Ports[p];
    port = PortState();
    port.Irq = Wiring[p].Irq;
    port.Vector = Wiring[p].Vector;
    port.Base = Wiring[p].Base;
  }
  for (int s = 1; s <= IrqSlotCount; ++s) state.Slots[s] = IrqSlot();
}

SerialDriverState StartState() {
  SerialDriverState state;
  StartValues(state);
  return state;
}

void CloseAllPorts() {
  for (uint8_t p = 1; p <= SerialPortCount; ++p) ClosePort(p, false);
}

void FreeBuffers(PortState& port) {
  if (port.RxOwned) {
    delete[] port.RxBuffer;
    port.RxBuffer = nullptr;
  }
  if (port.TxOwned) {
    delete[] port.TxBuffer;
    port.TxBuffer = nullptr;
  }
}

bool ParityBits(char parity, uint8_t& bits) {
  switch (parity >= 'a' && parity <= 'z' ? char(parity - 'a' + 'A') : parity) {
    case 'N': bits = 0x00; return true;
    case 'O': bits = 0x08; return true;
    case 'E': bits = 0x18; return true;
    case '1': bits = 0x28; return true;
    case '0': bits = 0x38; return true;
    default: return false;
  }
}

// Codes 2 to 6: the first setting out of range.
uint8_t CheckSettings(const PortState& port, uint32_t speed, uint8_t dataBits, uint8_t stopBits,
                      char parity) {
  uint8_t parityBits = 0;
  if (speed < 50 || speed > 115200) return 2;
  if (dataBits < 5 || dataBits > 8) return 3;
  if (stopBits < 1 || stopBits > 2) return 4;
  if (!ParityBits(parity, parityBits)) return 5;
  if (port.RxSize < 2 || port.RxSize > MaxBufferSize) return 6;
  if (port.TxSize < 2 || port.TxSize > MaxBufferSize) return 6;
  return 0;
}

// Code 7 when a missing ring cannot be had. The rings are taken here and
// kept, which on this machine is the same test as the trial allocation.
uint8_t AllocateBuffers(PortState& port) {
  if (port.RxBuffer == nullptr) {
    port.RxBuffer = new (std::nothrow) uint8_t[port.RxSize];
    port.RxOwned = true;
  }
  if (port.TxBuffer == nullptr) {
    port.TxBuffer = new (std::nothrow) uint8_t[port.TxSize];
    port.TxOwned = true;
  }
  if (port.RxBuffer != nullptr && port.TxBuffer != nullptr) return 0;
  FreeBuffers(port);
  return 7;
}

void ProgramLine(const PortState& port, uint32_t speed, uint8_t dataBits, uint8_t stopBits,
                 char parity) {
  uint8_t parityBits = 0;
  ParityBits(parity, parityBits);
  uint16_t divisor = uint16_t(UartClockDivisor / speed);
  PortOut(port.Base + 3, 0x80);
  PortOut(port.Base + 1, uint8_t(divisor >> 8));
  PortOut(port.Base + 0, uint8_t(divisor & 0xFF));
  PortOut(port.Base + 3, uint8_t((dataBits - 5) + (stopBits == 2 ? 0x04 : 0) + parityBits));
}

// A 16550A's FIFO is on while the port is open, which the identification
// register shows in bits 6 and 7; an 8250 or 16450 ignores the write.
uint8_t TurnFifoOn(const PortState& port) {
  PortOut(port.Base + 2, FifoControlOn);
  return (PortIn(port.Base + 2) & FifoOnIdBits) == FifoOnIdBits ? FifoBytes : 1;
}

// Off again at the close, so that the next program (or this door after a
// child program) finds the UART as its presence check expects it.
void TurnFifoOff(PortState& port) {
  if (port.TransmitRoom > 1) PortOut(port.Base + 2, 0x00);
  port.TransmitRoom = 1;
}

void SetIrqMasked(uint8_t irq, bool masked) {
  uint8_t mask = PortIn(PicMaskPort);
  uint8_t bit = uint8_t(1u << irq);
  PortOut(PicMaskPort, masked ? uint8_t(mask | bit) : uint8_t(mask & ~bit));
}

// Code 9 when every slot serves another vector.
uint8_t JoinSlot(uint8_t portNumber) {
  PortState& port = Serial.Ports[portNumber];
  for (uint8_t s = 1; s <= IrqSlotCount; ++s) {
    IrqSlot& slot = Serial.Slots[s];
    if (slot.Count > 0 && slot.Vector == port.Vector) {
      DisableInterrupts();
      slot.PortList[slot.Count++] = portNumber;
      port.Slot = s;
      EnableInterrupts();
      return 0;
    }
  }
  for (uint8_t s = 1; s <= IrqSlotCount; ++s) {
    IrqSlot& slot = Serial.Slots[s];
    if (slot.Count != 0) continue;
    slot.Count = 1;
    slot.PortList[0] = portNumber;
    slot.Vector = port.Vector;
    slot.SavedVector = GetIntVec(port.Vector);
    port.Slot = s;
    SetIntVec(port.Vector, SlotEntryPoint(s));
    SetIrqMasked(port.Irq, false);
    return 0;
  }
  return 9;
}

void LeaveSlot(uint8_t portNumber) {
  PortState& port = Serial.Ports[portNumber];
  if (port.Slot == 0) return;
  IrqSlot& slot = Serial.Slots[port.Slot];
  DisableInterrupts();
  for (uint8_t i = 0; i < slot.Count; ++i) {
    if (slot.PortList[i] == portNumber) {
      slot.PortList[i] = slot.PortList[slot.Count - 1];
      --slot.Count;
      break;
    }
  }
  if (slot.NextStart > slot.Count) slot.NextStart = 1;
  EnableInterrupts();
  if (slot.Count == 0) {
    SetIrqMasked(port.Irq, true);
    SetIntVec(slot.Vector, slot.SavedVector);
    slot = IrqSlot();
  }
  port.Slot = 0;
}

// Waits while the ring empties; gives up after 1000 steps without progress.
void Drain(PortState& port) {
  int steps = SerialTimeoutSteps;
  uint16_t lastTail = port.TxTail;
  while (port.TxHead != port.TxTail) {
    if (steps == 0) {
      port.LineStatus = LineStatusTimeOut;
      return;
    }
    UartWaitStep();
    if (port.TxTail != lastTail) {
      lastTail = port.TxTail;
      steps = SerialTimeoutSteps;
    } else {
      --steps;
    }
  }
}

}  // namespace

uint8_t PortError = 0;
SerialDriverState Serial = StartState();

void ResetSerialDriver() {
  for (int p = 1; p <= SerialPortCount; ++p) FreeBuffers(Serial.Ports[p]);
  StartValues(Serial);
}

bool OpenPort(uint8_t portNumber, uint32_t speed, uint8_t dataBits, uint8_t stopBits,
              char parity) {
  if (!Serial.ExitHandlerAdded) {
    DosAddExitHandler(CloseAllPorts);
    Serial.ExitHandlerAdded = true;
  }
  if (portNumber < 1 || portNumber > SerialPortCount) {
    PortError = 1;
    return false;
  }
  PortState& port = Serial.Ports[portNumber];
  if (port.Open) ClosePort(portNumber, false);
  PortError = CheckSettings(port, speed, dataBits, stopBits, parity);
  if (PortError == 0) PortError = AllocateBuffers(port);
  if (PortError == 0 && (PortIn(port.Base + 2) & 0xF8) != 0) {
    PortError = 8;
    FreeBuffers(port);
  }
  if (PortError != 0) return false;

  port.RxHead = port.RxTail = port.TxHead = port.TxTail = 0;
  ProgramLine(port, speed, dataBits, stopBits, parity);
  port.TransmitRoom = TurnFifoOn(port);
  port.LineStatus = PortIn(port.Base + 5);
  port.ModemStatus = PortIn(port.Base + 6);
  PortIn(port.Base + 0);
  port.HeldByXoff = false;
  port.TransmitterIdle = true;
  port.ReceiveFlowOn = true;

  PortError = JoinSlot(portNumber);
  if (PortError != 0) {
    TurnFifoOff(port);
    FreeBuffers(port);
    return false;
  }
  port.Open = true;
  PortOut(port.Base + 4, 0x0B);  // DTR, RTS, and OUT2 to let the UART interrupt
  PortOut(port.Base + 1, 0x0F);  // received data, transmitter empty, line and modem status
  EnableInterrupts();
  ComputeModemHolds(port);
  port.TransmitEnabled = !(port.HeldByCts || port.HeldByDsr || port.HeldByDcd);
  return true;
}

void ClosePort(uint8_t portNumber, bool drop) {
  if (portNumber < 1 || portNumber > SerialPortCount) return;
  PortState& port = Serial.Ports[portNumber];
  if (!port.Open) return;
  Drain(port);
  TurnFifoOff(port);
  if (drop) {
    PortOut(port.Base + 1, 0x00);
    PortOut(port.Base + 4, 0x00);
  }
  LeaveSlot(portNumber);
  FreeBuffers(port);
  port.Open = false;
}

void SetCtsFlow(uint8_t portNumber, bool on) {
  if (portNumber < 1 || portNumber > SerialPortCount) return;
  PortState& port = Serial.Ports[portNumber];
  port.CtsOutputFlow = on;
  if (port.Open) ApplyModemHolds(port);
}

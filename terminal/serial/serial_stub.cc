// Placeholder driver until the UART driver lands: every open fails with
// "no usable UART", so remote runs end through the "cannot open com" path.
#include "terminal/serial/serial.h"

uint8_t PortError = 0;

bool OpenPort(uint8_t port, uint32_t, uint8_t, uint8_t, char) {
  PortError = (port < 1 || port > 4) ? 1 : 8;
  return false;
}
void ClosePort(uint8_t, bool) {}
bool SendByte(uint8_t, uint8_t) { return false; }
bool ReceiveByte(uint8_t, uint8_t&) { return false; }
bool CarrierPresent(uint8_t) { return false; }
uint16_t RxCount(uint8_t) { return 0; }
uint16_t TxCount(uint8_t) { return 0; }
void FlushTx(uint8_t) {}
void SetCtsFlow(uint8_t, bool) {}

// The emulated UART and 8259: an absent UART, the FIFO control, the divisor
// latch, interrupt identification by priority, delivery only with IF set and
// IRQ unmasked, and a request raised again while its IRQ is in service.
#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

#include "platform/uart/uart.h"

namespace {

constexpr uint16_t Com1 = 0x3F8;

std::vector<uint8_t> Identified;  // what the test handler read from IIR

void ReadIirAndEnd() {
  Identified.push_back(PortIn(Com1 + 2));
  PortOut(PicCommandPort, PicEndOfInterrupt);
}

// Sends one byte from the first transmitter-empty interrupt only.
int Deliveries = 0;
void SendOnceAndEnd() {
  ++Deliveries;
  if (PortIn(Com1 + 2) == 0x02 && Deliveries == 1) PortOut(Com1, 'a');
  PortOut(PicCommandPort, PicEndOfInterrupt);
}

class UartTest : public ::testing::Test {
 protected:
  void SetUp() override {
    unsetenv("NORDA_COM2");
    UartResetMachine();
    UartUseTestLine(1);
    Identified.clear();
    Deliveries = 0;
  }
  void TearDown() override { UartResetMachine(); }
};

TEST_F(UartTest, APortWithoutALineReadsFFh) {
  EXPECT_EQ(PortIn(0x2F8 + 2), 0xFF);
  EXPECT_EQ(PortIn(0x2F8 + 5), 0xFF);
  EXPECT_EQ(PortIn(Com1 + 2), 0x01);
  UartTestPresentFifo(1, true);
  EXPECT_EQ(PortIn(Com1 + 2), 0xC1);
}

TEST_F(UartTest, TheFifoControlTurnsTheFifoOnlyOfA16550) {
  PortOut(Com1 + 2, 0x01);
  EXPECT_EQ(PortIn(Com1 + 2), 0xC1);
  PortOut(Com1 + 1, 0x02);
  EXPECT_EQ(PortIn(Com1 + 2), 0xC2);
  PortOut(Com1 + 2, 0x00);
  EXPECT_EQ(PortIn(Com1 + 2), 0x01);

  UartTestOmitFifo(1);
  PortOut(Com1 + 2, 0x01);
  EXPECT_EQ(PortIn(Com1 + 2), 0x01);
}

TEST_F(UartTest, TheDivisorLatchSharesTheFirstTwoRegisters) {
  PortOut(Com1 + 1, 0x05);
  PortOut(Com1 + 3, 0x83);
  PortOut(Com1 + 0, 0x0C);
  PortOut(Com1 + 1, 0x00);
  PortOut(Com1 + 0 + 0, 0x0C);
  EXPECT_EQ(PortIn(Com1 + 0), 0x0C);
  PortOut(Com1 + 3, 0x03);
  EXPECT_EQ(PortIn(Com1 + 1), 0x05);  // IER kept apart from the divisor
  EXPECT_EQ(UartTestTakeSent(1), "");
}

TEST_F(UartTest, IdentificationFollowsThePriorityOrder) {
  PortOut(Com1 + 1, 0x0F);
  UartTestSetModemInputs(1, 0x30);   // carrier falls
  UartTestReceive(1, "x");
  UartTestLineError(1, 0x04);       // parity
  EXPECT_EQ(PortIn(Com1 + 2), 0x06);
  PortIn(Com1 + 5);
  EXPECT_EQ(PortIn(Com1 + 2), 0x04);
  EXPECT_EQ(PortIn(Com1), 'x');
  EXPECT_EQ(PortIn(Com1 + 2), 0x02);  // enabling IER bit 1 with THR empty
  EXPECT_EQ(PortIn(Com1 + 2), 0x00);  // reading IIR cleared it
  EXPECT_EQ(PortIn(Com1 + 6) & 0x0F, 0x08);
  EXPECT_EQ(PortIn(Com1 + 2), 0x01);
}

TEST_F(UartTest, InterruptsArriveOnlyWithTheFlagSetAndTheIrqUnmaskedAndOut2On) {
  SetIntVec(0x0C, ReadIirAndEnd);
  PortOut(Com1 + 1, 0x01);
  UartTestReceive(1, "a");  // OUT2 off: the UART cannot reach the 8259
  EXPECT_TRUE(Identified.empty());
  PortIn(Com1);

  PortOut(Com1 + 4, 0x08);
  UartTestReceive(1, "b");  // IRQ 4 still masked: the request waits
  EXPECT_TRUE(Identified.empty());
  DisableInterrupts();
  PortOut(PicMaskPort, PortIn(PicMaskPort) & ~0x10);
  EXPECT_TRUE(Identified.empty());
  EnableInterrupts();
  ASSERT_EQ(Identified.size(), 1u);
  EXPECT_EQ(Identified[0], 0x04);
  EXPECT_EQ(PicInService(), 0);
}

// The byte written in the handler leaves at once, so THR is empty again
// while IRQ 4 is in service: its line fell at the IIR read and rose at the
// write, and the 8259 delivers that request after the end of interrupt.
TEST_F(UartTest, ATransmitterEmptyAgainInServiceInterruptsOnceMoreAfterIt) {
  SetIntVec(0x0C, SendOnceAndEnd);
  PortOut(Com1 + 4, 0x08);
  PortOut(PicMaskPort, PortIn(PicMaskPort) & ~0x10);
  PortOut(Com1 + 1, 0x02);
  EXPECT_EQ(Deliveries, 2);
  EXPECT_EQ(UartTestTakeSent(1), "a");
  EXPECT_EQ(PortIn(Com1 + 2), 0x01);
  EXPECT_EQ(PicInService() | PicRequests(), 0);
}

}  // namespace

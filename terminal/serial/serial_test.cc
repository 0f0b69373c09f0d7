// The serial driver at the register level, over the UART stand-in's
// scripted line: error codes, shared IRQ 4, RTS/XON-XOFF input flow, CTS
// holding the transmitter, runs of bytes, XON/XOFF as data, DTR after closing.
#include <gtest/gtest.h>

#include <poll.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <string>

#include "platform/dos/dos.h"
#include "platform/uart/uart.h"
#include "platform/wait/wait.h"
#include "terminal/serial/serial.h"
#include "terminal/serial/serial_state.h"

namespace {

// Bits as the UART's modem status register places them. Tests hand UartTestSetModemInputs the
// lines that are up, so Dsr | Dcd without Cts lowers CTS alone while the carrier stays.
constexpr uint8_t Dsr = 0x20, Cts = 0x10, Dcd = 0x80;

class SerialDriverTest : public ::testing::Test {
 protected:
  // NORDA_COM2 must be unset because the refusal case for port 2 relies on nothing answering
  // there, whatever the environment of the test run holds.
  void SetUp() override {
    unsetenv("NORDA_COM2");
    ResetSerialDriver();
    UartResetMachine();
    UartUseTestLine(1);
  }
  void TearDown() override {
    ResetSerialDriver();
    UartResetMachine();
  }
  static bool Open(uint8_t port) { return OpenPort(port, 38400, 8, 1, 'N'); }
  // The count is tested before ReceiveByte is called, so a read with a limit leaves the next byte
  // in the ring for the caller to count.
  static std::string ReceiveAll(uint8_t port, size_t most = SIZE_MAX) {
    std::string got;
    uint8_t byte = 0;
    while (got.size() < most && ReceiveByte(port, byte)) got += char(byte);
    return got;
  }
  // The letters run from A to W and repeat every 23 bytes. That period shares no factor with a
  // power of two, so a lost or doubled block of 16 or 2048 bytes shifts the letters: 2048 % 23 is
  // 1.
  static std::string Pattern(size_t count) {
    std::string text;
    for (size_t i = 0; i < count; ++i) text += char('A' + i % 23);
    return text;
  }
  // A failing ASSERT_TRUE here returns from SendAll only; the test that called it goes on.
  static void SendAll(uint8_t port, const std::string& text) {
    for (char ch : text) ASSERT_TRUE(SendByte(port, uint8_t(ch)));
  }
};

// An address to find again in an interrupt vector: tests install it before opening a port and
// compare it after closing. Its body has nothing to do.
void Sentinel() {}

TEST_F(SerialDriverTest, OpenRefusesWithTheCodeOfTheFirstBadSetting) {
  struct Case {
    uint8_t Port;
    uint32_t Speed;
    uint8_t DataBits, StopBits;
    char Parity;
    bool Fifo;
    uint8_t Code;
  } cases[] = {
      {5, 38400, 8, 1, 'N', false, 1}, {0, 38400, 8, 1, 'N', false, 1},
      {1, 45, 8, 1, 'N', false, 2},    {1, 115201, 9, 1, 'N', false, 2},
      {1, 38400, 4, 1, 'N', false, 3}, {1, 38400, 8, 3, 'N', false, 4},
      {1, 38400, 8, 1, 'M', false, 5}, {1, 38400, 8, 1, 'N', true, 8},
      {2, 38400, 8, 1, 'N', false, 8},  // NORDA_COM2 unset: nothing answers at 2F8h
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "port " << int(c.Port) << " speed " << c.Speed
                                    << " parity " << c.Parity << " fifo " << c.Fifo);
    UartTestPresentFifo(1, c.Fifo);
    EXPECT_FALSE(OpenPort(c.Port, c.Speed, c.DataBits, c.StopBits, c.Parity));
    EXPECT_EQ(PortError, c.Code);
    // Vector 0Ch belongs to IRQ 4 (8 + 4). A refused opening must leave it unhooked.
    EXPECT_EQ(GetIntVec(0x0C), nullptr);
  }
}

TEST_F(SerialDriverTest, OpenProgramsTheLineAndTakesParityInEitherCase) {
  ASSERT_TRUE(OpenPort(1, 2400, 7, 2, 'e'));
  EXPECT_EQ(PortError, 0);
  // The line control value is 7 data bits (02h), two stop bits (04h) and even parity (18h),
  // together 1Eh.
  EXPECT_EQ(PortIn(0x3FB), 0x02 + 0x04 + 0x18);
  // Bit 7 of the line control register turns 3F8h and 3F9h into the two halves of the speed
  // divisor. It has to be cleared again below, or the later read of 3F9h would give the divisor's
  // high byte instead of the interrupt enables.
  PortOut(0x3FB, 0x80 | 0x1E);
  EXPECT_EQ(PortIn(0x3F8) + 256 * PortIn(0x3F9), 48);  // 115200 / 2400
  PortOut(0x3FB, 0x1E);
  // 0Bh is DTR (01h), RTS (02h) and OUT2 (08h); on a PC, OUT2 lets the UART's interrupt through to
  // the controller.
  EXPECT_EQ(UartTestModemControl(1), 0x0B);
  EXPECT_EQ(PortIn(0x3F9), 0x0F);
  EXPECT_EQ(PortIn(PicMaskPort) & 0x10, 0);
  EXPECT_EQ(PortIn(0x3FA) & 0xC0, 0xC0);  // the 16550A's FIFO on while open
}

TEST_F(SerialDriverTest, PortsOneAndThreeShareTheSlotOfIrq4) {
  UartUseTestLine(3);
  SetIntVec(0x0C, Sentinel);
  ASSERT_TRUE(Open(1));
  ASSERT_TRUE(Open(3));
  EXPECT_EQ(Serial.Slots[1].Count, 2);
  EXPECT_EQ(Serial.Ports[3].Slot, 1);
  EXPECT_EQ(Serial.Slots[2].Count, 0);
  // Each interrupt starts one port further on: the opening's transmitter
  // interrupt of port 3 started at position 2, the next ones wrap round.
  EXPECT_EQ(Serial.Slots[1].NextStart, 2);

  UartTestReceive(1, "one");
  EXPECT_EQ(Serial.Slots[1].NextStart, 1);
  UartTestReceive(3, "three");
  EXPECT_EQ(Serial.Slots[1].NextStart, 2);
  EXPECT_EQ(ReceiveAll(1), "one");
  EXPECT_EQ(ReceiveAll(3), "three");

  // The first close only gives up port 1's share: the vector and the unmasked IRQ must stay for
  // port 3, which still has to receive. The last close puts the earlier vector back and masks the
  // IRQ.
  ClosePort(1, true);
  EXPECT_NE(GetIntVec(0x0C), Sentinel);
  EXPECT_EQ(PortIn(PicMaskPort) & 0x10, 0);
  UartTestReceive(3, "still");
  EXPECT_EQ(ReceiveAll(3), "still");

  ClosePort(3, false);
  EXPECT_EQ(GetIntVec(0x0C), Sentinel);
  EXPECT_EQ(PortIn(PicMaskPort) & 0x10, 0x10);
  EXPECT_EQ(Serial.Slots[1].Count, 0);
}

TEST_F(SerialDriverTest, InputFlowPausesAbove1536WaitingAndResumesBelow1024) {
  struct Case {
    bool Rts, XonXoff;
  } cases[] = {{true, false}, {false, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "rts " << c.Rts << " xon/xoff " << c.XonXoff);
    ResetSerialDriver();
    UartUseTestLine(1);
    Serial.Ports[1].RtsInputFlow = c.Rts;
    Serial.Ports[1].XonXoffInputFlow = c.XonXoff;
    ASSERT_TRUE(Open(1));
    std::string burst = Pattern(1537);
    // Exactly 1536 waiting bytes do not pause the caller; the 1537th, sent alone below, does.
    UartTestReceive(1, burst.substr(0, 1536));
    EXPECT_EQ(UartTestModemControl(1) & 0x02, 0x02);
    EXPECT_EQ(UartTestTakeSent(1), "");
    UartTestReceive(1, burst.substr(1536));
    EXPECT_EQ(UartTestModemControl(1) & 0x02, c.Rts ? 0 : 0x02);
    EXPECT_EQ(UartTestTakeSent(1), c.XonXoff ? "\x13" : "");

    // Reading 513 of the 1537 bytes leaves 1024, which is still paused. One more leaves 1023 and
    // resumes, by raising RTS or sending XON (11h), whichever the case uses.
    std::string got = ReceiveAll(1, 1537 - 1024);
    EXPECT_EQ(RxCount(1), 1024);
    EXPECT_FALSE(Serial.Ports[1].ReceiveFlowOn);
    got += ReceiveAll(1, 1);
    EXPECT_EQ(RxCount(1), 1023);
    EXPECT_EQ(UartTestModemControl(1) & 0x02, 0x02);
    EXPECT_EQ(UartTestTakeSent(1), c.XonXoff ? "\x11" : "");
    got += ReceiveAll(1);
    EXPECT_EQ(got, burst);
    ClosePort(1, false);
  }
}

TEST_F(SerialDriverTest, ReceiveRingOverflowLosesTheRestWithStatus02) {
  ASSERT_TRUE(Open(1));
  std::string burst = Pattern(3000);
  UartTestReceive(1, burst);
  // The ring holds 2047 bytes, so the newest 953 of the 3000 are lost and the oldest are kept.
  EXPECT_EQ(RxCount(1), 2047);
  EXPECT_EQ(Serial.Ports[1].LineStatus, LineStatusOverflow);
  EXPECT_EQ(ReceiveAll(1), burst.substr(0, 2047));
  UartTestReceive(1, "after");
  EXPECT_EQ(ReceiveAll(1), "after");
}

TEST_F(SerialDriverTest, CtsLowQueuesBytesAndRaisingItSendsThemInOrder) {
  SetCtsFlow(1, true);
  ASSERT_TRUE(Open(1));
  UartTestSetModemInputs(1, Dsr | Dcd);
  std::string queued = Pattern(2047);
  SendAll(1, queued);
  EXPECT_EQ(UartTestTakeSent(1), "");
  EXPECT_EQ(TxCount(1), 2047);

  // The refused byte is dropped, not kept for later: once CTS rises, only the 2047 queued bytes go
  // out.
  EXPECT_FALSE(SendByte(1, 'x'));  // a full ring for 1000 steps
  EXPECT_EQ(Serial.Ports[1].LineStatus, LineStatusTimeOut);

  UartTestSetModemInputs(1, Cts | Dsr | Dcd);
  EXPECT_EQ(UartTestTakeSent(1), queued);
  EXPECT_EQ(TxCount(1), 0);
  SetCtsFlow(1, false);
}

// A 16550A takes a FIFO's worth per transmitter-empty interrupt, an 8250
// one byte: the same bytes in the same order either way, the flow byte
// before the next buffered one.
TEST_F(SerialDriverTest, ARunGoesOutInOrderRoundTheRingAndAByteThatFindsNoRoomIsLost) {
  auto send = [](const std::string& run) {
    return SendBytes(1, reinterpret_cast<const uint8_t*>(run.data()), run.size());
  };
  for (bool fifo : {true, false}) {
    SCOPED_TRACE(testing::Message() << "fifo " << fifo);
    ResetSerialDriver();
    UartUseTestLine(1);
    if (!fifo) UartTestOmitFifo(1);
    SetCtsFlow(1, true);
    ASSERT_TRUE(Open(1));
    // 5000 bytes are more than twice what the ring holds, so SendBytes has to go on filling it
    // while the transmitter empties it.
    std::string longRun = Pattern(5000);
    EXPECT_EQ(send(longRun), 5000u);
    EXPECT_EQ(UartTestTakeSent(1), longRun);

    UartTestSetModemInputs(1, Dsr | Dcd);  // CTS low holds the transmitter
    std::string held = Pattern(2048);
    EXPECT_EQ(send(held), 2047u);  // the last byte met a full ring for the whole time-out
    EXPECT_EQ(Serial.Ports[1].LineStatus, LineStatusTimeOut);
    UartTestSetModemInputs(1, Cts | Dsr | Dcd);
    EXPECT_EQ(UartTestTakeSent(1), held.substr(0, 2047));

    // An XOFF waiting for the transmitter goes before the rest of a run.
    Serial.Ports[1].XonXoffInputFlow = true;
    // With the transmitter held, "a" is already in the UART and "bc" waits in the ring, so the
    // XOFF can only overtake the last two.
    UartTestHoldTransmitter(1, true);
    EXPECT_EQ(send("abc"), 3u);
    PauseReceive(Serial.Ports[1]);
    UartTestHoldTransmitter(1, false);
    // The literal is split because a hex escape takes every hex digit after it, and "b" and "c"
    // are hex digits.
    EXPECT_EQ(UartTestTakeSent(1), "a\x13" "bc");
    SetCtsFlow(1, false);
    ClosePort(1, false);
  }
}

TEST_F(SerialDriverTest, TheSendTimeOutLastsASecondWhileAKeyWaitsUnread) {
  int keys[2];
  ASSERT_EQ(pipe(keys), 0);
  // The byte is never read, so poll finds the pipe ready each time. A time-out that merely counted
  // waits could then run out far too early, hence the check against the clock.
  ASSERT_EQ(write(keys[1], "k", 1), 1);
  WaitWatch(keys[0], POLLIN);  // as the keyboard watches standard input
  SetCtsFlow(1, true);
  ASSERT_TRUE(Open(1));
  UartTestSetModemInputs(1, Dsr | Dcd);
  SendAll(1, Pattern(2047));
  auto start = std::chrono::steady_clock::now();
  EXPECT_FALSE(SendByte(1, 'x'));
  EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(1000));
  // The watch goes before the descriptor is closed, since its number can be reused by another
  // file.
  WaitForget(keys[0]);
  close(keys[0]);
  close(keys[1]);
  SetCtsFlow(1, false);
}

TEST_F(SerialDriverTest, CtsLowAtOpenHoldsFromTheStart) {
  SetCtsFlow(1, true);
  // CTS is low before the port opens, so no later change announces it; the driver has to take the
  // line's state at the opening.
  UartTestSetModemInputs(1, Dsr | Dcd);
  ASSERT_TRUE(Open(1));
  SendAll(1, "held");
  EXPECT_EQ(UartTestTakeSent(1), "");
  UartTestSetModemInputs(1, Cts | Dsr | Dcd);
  EXPECT_EQ(UartTestTakeSent(1), "held");
  SetCtsFlow(1, false);
}

TEST_F(SerialDriverTest, XonAndXoffAreDataUnderTheStartSettings) {
  ASSERT_TRUE(Open(1));
  UartTestReceive(1, "\x13q\x11");
  EXPECT_EQ(ReceiveAll(1), "\x13q\x11");
  SendAll(1, "out");
  EXPECT_EQ(UartTestTakeSent(1), "out");

  // With XON/XOFF output flow they steer the transmitter instead.
  Serial.Ports[1].XonXoffOutputFlow = true;
  // With PassXonXoff off, the flow bytes are kept out of the receive ring, which is why RxCount
  // ends at 0.
  Serial.Ports[1].PassXonXoff = false;
  UartTestReceive(1, "\x13");
  SendAll(1, "wait");
  EXPECT_EQ(UartTestTakeSent(1), "");
  UartTestReceive(1, "\x11");
  EXPECT_EQ(UartTestTakeSent(1), "wait");
  EXPECT_EQ(RxCount(1), 0);
}

TEST_F(SerialDriverTest, ABreakIsNoDataAndNoFramingError) {
  ASSERT_TRUE(Open(1));
  // The line reports a break (10h) together with a framing error (08h). The driver keeps only the
  // break, and no byte enters the ring.
  UartTestLineError(1, 0x10 | 0x08);
  EXPECT_EQ(Serial.Ports[1].LineStatus & 0x1E, 0x10);
  EXPECT_EQ(RxCount(1), 0);
}

TEST_F(SerialDriverTest, ClosingKeepsDtrUpUnlessDropped) {
  for (bool drop : {false, true}) {
    SCOPED_TRACE(testing::Message() << "drop " << drop);
    ASSERT_TRUE(Open(1));
    SendAll(1, "bye");
    // Closing sends what is still queued before it lets go of the port, so "bye" arrives with or
    // without the drop.
    ClosePort(1, drop);
    EXPECT_EQ(UartTestTakeSent(1), "bye");
    EXPECT_EQ(UartTestModemControl(1), drop ? 0x00 : 0x0B);
    EXPECT_EQ(PortIn(0x3F9), drop ? 0x00 : 0x0F);
    EXPECT_EQ(PortIn(0x3FA) & 0xC0, 0);  // the FIFO off again for whoever opens next
    EXPECT_EQ(GetIntVec(0x0C), nullptr);
    EXPECT_FALSE(Serial.Ports[1].Open);
  }
}

TEST_F(SerialDriverTest, ProgramExitClosesEveryPortWithoutDrop) {
  UartUseTestLine(2);
  SetIntVec(0x0B, Sentinel);
  ASSERT_TRUE(Open(1));
  ASSERT_TRUE(Open(2));
  SendAll(1, "last");
  // DosEndProgram leaves by throwing DosProgramEnd; catching it here lets the test look at the
  // ports afterwards.
  try {
    DosEndProgram(0);
  } catch (const DosProgramEnd&) {
  }
  EXPECT_EQ(UartTestTakeSent(1), "last");
  for (uint8_t port : {1, 2}) {
    SCOPED_TRACE(testing::Message() << "port " << int(port));
    EXPECT_FALSE(Serial.Ports[port].Open);
    EXPECT_EQ(UartTestModemControl(port), 0x0B);
  }
  EXPECT_EQ(GetIntVec(0x0C), nullptr);
  EXPECT_EQ(GetIntVec(0x0B), Sentinel);
  // Bits 3 and 4 are IRQ 3 and IRQ 4, both masked again.
  EXPECT_EQ(PortIn(PicMaskPort) & 0x18, 0x18);
}

TEST_F(SerialDriverTest, ADrainWithoutProgressEndsAfterItsTimeOut) {
  ASSERT_TRUE(Open(1));
  UartTestHoldTransmitter(1, true);
  SendAll(1, "stuck");
  EXPECT_EQ(TxCount(1), 4);  // the first byte sits in the UART
  // The held transmitter never takes another byte, so the close has to give up waiting, record the
  // time-out and still mark the port closed.
  ClosePort(1, false);
  EXPECT_EQ(Serial.Ports[1].LineStatus, LineStatusTimeOut);
  EXPECT_FALSE(Serial.Ports[1].Open);
}

}  // namespace

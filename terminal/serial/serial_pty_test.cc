// The serial driver over real host lines: a pty as the caller's side (every
// byte both ways, a burst larger than the receive ring, carrier lost when
// the caller goes, a closed port reads nothing) and fd:N on a socketpair
// (a hang-up shuts it down, a closing peer takes the carrier).
#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <stdlib.h>
#include <sys/socket.h>
#include <unistd.h>

#include <string>

#include "platform/uart/uart.h"
#include "terminal/serial/serial.h"
#include "terminal/serial/serial_state.h"

namespace {

class SerialLineTest : public ::testing::Test {
 protected:
  void TearDown() override {
    ResetSerialDriver();
    UartResetMachine();
    unsetenv("NORDA_COM1");
    if (Caller >= 0) close(Caller);
  }

  // The door's COM1 on a pty slave; Caller is the master.
  void OpenPtyLine() {
    Caller = posix_openpt(O_RDWR | O_NOCTTY);
    ASSERT_GE(Caller, 0);
    ASSERT_EQ(grantpt(Caller), 0);
    ASSERT_EQ(unlockpt(Caller), 0);
    StartDoorLine(ptsname(Caller));
  }

  void StartDoorLine(const std::string& lineSide) {
    setenv("NORDA_COM1", lineSide.c_str(), 1);
    ResetSerialDriver();
    UartResetMachine();
    ASSERT_TRUE(OpenPort(1, 115200, 8, 1, 'N')) << "error " << int(PortError);
    SetCtsFlow(1, true);
  }

  // Reads from the caller's side until count bytes came or nothing comes.
  std::string CallerReads(size_t count) {
    std::string got;
    char buffer[4096];
    for (int idle = 0; got.size() < count && idle < 200;) {
      SerialWaitStep();
      pollfd entry{Caller, POLLIN, 0};
      if (poll(&entry, 1, 5) <= 0) {
        ++idle;
        continue;
      }
      ssize_t n = read(Caller, buffer, sizeof buffer);
      if (n <= 0) break;
      got.append(buffer, size_t(n));
    }
    return got;
  }

  // Lets the door's side take in what the caller sent, without reading it.
  static void DoorWaits(int steps) {
    for (int i = 0; i < steps; ++i) SerialWaitStep();
  }

  static std::string DoorReads(size_t count) {
    std::string got;
    uint8_t byte = 0;
    for (int idle = 0; got.size() < count && idle < 500;) {
      if (ReceiveByte(1, byte)) {
        got += char(byte);
        idle = 0;
      } else {
        SerialWaitStep();
        ++idle;
      }
    }
    return got;
  }

  static std::string EveryByte(int times) {
    std::string text;
    for (int t = 0; t < times; ++t) {
      for (int b = 0; b < 256; ++b) text += char(b);
    }
    return text;
  }

  int Caller = -1;
};

TEST_F(SerialLineTest, EveryByteValueCrossesAPtyBothWays) {
  OpenPtyLine();
  std::string text = EveryByte(40);  // 10240 bytes: more than both rings
  for (char ch : text) ASSERT_TRUE(SendByte(1, uint8_t(ch)));
  EXPECT_EQ(CallerReads(text.size()), text);

  // A run fills the UART's FIFO from the ring, here past a whole chunk of
  // what the line collects before it writes.
  std::string run = EveryByte(80);
  EXPECT_EQ(SendBytes(1, reinterpret_cast<const uint8_t*>(run.data()), run.size()), run.size());
  EXPECT_EQ(CallerReads(run.size()), run);

  std::string back = EveryByte(1);
  ASSERT_EQ(write(Caller, back.data(), back.size()), ssize_t(back.size()));
  EXPECT_EQ(DoorReads(back.size()), back);
  EXPECT_TRUE(CarrierPresent(1));
}

TEST_F(SerialLineTest, ABurstLargerThanTheReceiveRingLosesTheRest) {
  OpenPtyLine();
  std::string burst;
  for (int i = 0; i < 6000; ++i) burst += char('a' + i % 26);
  ASSERT_EQ(write(Caller, burst.data(), burst.size()), ssize_t(burst.size()));
  DoorWaits(50);
  EXPECT_EQ(RxCount(1), 2047);
  EXPECT_EQ(Serial.Ports[1].LineStatus, LineStatusOverflow);
  EXPECT_EQ(DoorReads(2047), burst.substr(0, 2047));

  ASSERT_EQ(write(Caller, "go on", 5), 5);
  EXPECT_EQ(DoorReads(5), "go on");
}

TEST_F(SerialLineTest, CarrierGoesWhenTheCallerHangsUp) {
  OpenPtyLine();
  EXPECT_TRUE(CarrierPresent(1));
  close(Caller);
  Caller = -1;
  DoorWaits(5);
  EXPECT_FALSE(CarrierPresent(1));
  EXPECT_EQ(Serial.Ports[1].ModemStatus & 0x80, 0);
  EXPECT_TRUE(SendByte(1, 'x'));  // bytes for a dead line vanish; nothing blocks
}

TEST_F(SerialLineTest, AClosedPortLeavesTheCallersBytesForTheNextProgram) {
  OpenPtyLine();
  ClosePort(1, false);  // as before an external transfer program
  ASSERT_EQ(write(Caller, "rz\r", 3), 3);
  DoorWaits(20);
  int child = open(ptsname(Caller), O_RDWR | O_NOCTTY | O_NONBLOCK);
  ASSERT_GE(child, 0);
  char buffer[16] = {};
  pollfd entry{child, POLLIN, 0};
  ASSERT_EQ(poll(&entry, 1, 1000), 1);
  EXPECT_EQ(read(child, buffer, sizeof buffer), 3);
  EXPECT_STREQ(buffer, "rz\r");
  close(child);
}

TEST_F(SerialLineTest, ClosingADescriptorLineWithDropShutsItDown) {
  int pair[2];
  ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, pair), 0);
  Caller = pair[1];
  StartDoorLine("fd:" + std::to_string(pair[0]));
  for (char ch : std::string("thanks")) ASSERT_TRUE(SendByte(1, uint8_t(ch)));
  ClosePort(1, true);

  std::string got;
  char buffer[64];
  ssize_t n = 0;
  while ((n = read(Caller, buffer, sizeof buffer)) > 0) got.append(buffer, size_t(n));
  EXPECT_EQ(n, 0);  // end of file: the door hung up
  EXPECT_EQ(got, "thanks");
  close(pair[0]);
}

TEST_F(SerialLineTest, ADescriptorLineLosesCarrierWhenThePeerCloses) {
  int pair[2];
  ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, pair), 0);
  StartDoorLine("fd:" + std::to_string(pair[0]));
  EXPECT_TRUE(CarrierPresent(1));
  close(pair[1]);
  DoorWaits(5);
  EXPECT_FALSE(CarrierPresent(1));
  // Bytes for the dead line vanish: nothing holds the transmitter, so a
  // screen that was being sent ends at once and the carrier check comes.
  for (int i = 0; i < 3000; ++i) ASSERT_TRUE(SendByte(1, 'x')) << "byte " << i;
  ClosePort(1, false);
  EXPECT_NE(Serial.Ports[1].LineStatus, LineStatusTimeOut);
  close(pair[0]);
}

}  // namespace

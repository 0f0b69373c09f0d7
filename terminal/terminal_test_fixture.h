// A door with a fresh local screen, scripted keyboard and test clock, for
// the terminal tests.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "platform/dos/dos.h"
#include "platform/keyboard/keyboard.h"
#include "platform/uart/uart.h"
#include "platform/video/video.h"
#include "session/door_session.h"
#include "session/leave_step.h"
#include "terminal/serial/serial.h"
#include "terminal/serial/serial_state.h"
#include "terminal/terminal.h"

class TerminalTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetSessionRecords();
    Session.DoorOptions = "OQ";  // no log file, no bells on a fatal error
    Session.LocalMode = true;
    Session.TimeAllowed = 60;
    VideoReset();
    KeyboardUseTestInput();
    SetClock(12, 0, 0);
    InitLocalScreen();
  }
  void TearDown() override {
    ResetSerialDriver();
    UartResetMachine();
    KeyboardUseTestInput();
    DosUseRealClock();
    ResetTerminalState();
  }

  // A remote caller on COM1 over the UART stand-in's scripted line.
  static void OpenTestLine() {
    ResetSerialDriver();
    UartResetMachine();
    UartUseTestLine(1);
    ASSERT_TRUE(OpenPort(1, 38400, 8, 1, 'N'));
    Session.LocalMode = false;
    Session.LineOpen = true;
    Session.ComPort = 1;
  }
  static constexpr uint8_t CarrierOff = 0x30;  // CTS and DSR without DCD

  static void SetClock(int hour, int minute, int second) {
    DosDateTime when;
    when.Year = 1992;
    when.Month = 1;
    when.Day = 5;
    when.Hour = static_cast<uint8_t>(hour);
    when.Minute = static_cast<uint8_t>(minute);
    when.Second = static_cast<uint8_t>(second);
    DosSetTestClock(when);
  }

  // A row of the screen as bytes, trailing blanks removed.
  static std::string Row(int row) {
    std::string bytes = ScreenRowBytes(row);
    while (!bytes.empty() && bytes.back() == ' ') bytes.pop_back();
    return bytes;
  }
  static uint8_t CellChar(int column, int row) { return Video.Memory[(row * 80 + column) * 2]; }
  static uint8_t CellAttribute(int column, int row) { return Video.Memory[(row * 80 + column) * 2 + 1]; }

  // Runs code that must end the door; true when it did. Once one test has
  // left the door, the fatal path of a later one stops at its leaving step.
  template <typename Code>
  static bool EndsDoor(Code code) {
    try {
      code();
    } catch (const DosProgramEnd&) {
      return true;
    } catch (const LeaveStepAborted&) {
      return true;
    }
    return false;
  }
  // True when the local screen shows the text somewhere.
  static bool ScreenShows(const std::string& text) {
    for (int row = 0; row < ScreenRows; ++row) {
      if (ScreenRowBytes(row).find(text) != std::string::npos) return true;
    }
    return false;
  }
};

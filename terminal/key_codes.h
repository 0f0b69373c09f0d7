// The key codes that line editing and the chat act on.
#pragma once

#include <cstdint>

namespace KeyCode {
constexpr uint8_t CtrlC = 0x03;
constexpr uint8_t Backspace = 0x08;
constexpr uint8_t Return = 0x0D;
constexpr uint8_t CtrlP = 0x10;  // the sysop's chat key; a blank when the caller sends it
constexpr uint8_t CtrlZ = 0x1A;
constexpr uint8_t Escape = 0x1B;
constexpr uint8_t Blank = 0x20;
}  // namespace KeyCode

// The host side of an emulated UART's line, given by NORDA_COM1..NORDA_COM4:
// a tty device (a serial port with modem lines, or a pty slave), "fd:N" (a
// descriptor the host left open), or for tests a scripted line in memory.
// Transmitted bytes are collected and written in chunks; received bytes are
// read when the door waits.
#pragma once

#include <cstdint>
#include <string>

#include "platform/uart/uart_chip.h"

enum class LineKind {
  Absent,      // no chip: NORDA_COMn unset or unusable
  SerialTty,   // a tty with modem-control lines
  Pty,         // a pty slave: no modem lines
  Descriptor,  // fd:N, a socket or a pty the host left open
  Test,        // scripted in memory
};

struct UartLine {
  LineKind Kind = LineKind::Absent;
  int Fd = -1;                  // host descriptor; -1 when none or closed
  bool OwnsFd = false;          // opened from a path here, so closed here
  bool IsSocket = false;        // written with send() so a closed peer raises no signal
  bool HungUp = false;          // the other side has gone, or the door hung up
  bool Blocked = false;         // the descriptor did not take every byte offered
  bool TestHeld = false;        // test line: the transmitter gets no room
  bool Listening = false;       // a driver takes received bytes (IER, OUT2, IRQ unmasked);
                                // otherwise the line is left unread for whoever runs next
  short Watched = 0;            // poll() events registered with the wait
  int64_t FirstCollectedMs = 0; // when the oldest byte not yet written came
  std::string TestSent;         // test line: bytes transmitted so far
};

// Bytes collected before they are written to the descriptor in one go.
constexpr size_t LineChunkBytes = 16384;
// Collected bytes older than this go out at the next look at the line (a
// wait, or UartServiceNow) or at the next transmitted byte that ends a run
// of LineAgeCheckBytes: the clock is not read for every byte.
constexpr int64_t LineFlushAgeMs = 5;
constexpr size_t LineAgeCheckBytes = 64;

// The coarse monotonic clock the lines keep their times by, in milliseconds.
int64_t LineClockMs();

// Sets the line up from NORDA_COM<port> (port 1..4); the chip is present
// unless the variable is unset or the line cannot be opened.
void LineOpen(UartLine& line, UartChip& chip, int port);
void LineOpenTest(UartLine& line, UartChip& chip);
// Closes a descriptor opened here and forgets the line.
void LineClose(UartLine& line);

// After THR was written: collect, write when due, and give room back. Most
// bytes are only collected, which the bus does itself when LineOnlyCollects
// says so (the room given back at once); the first of a chunk, a full chunk,
// the look at the clock and a test line take LineTransmitted.
// `collected` counts the byte just transmitted.
inline bool LineOnlyCollects(const UartLine& line, size_t collected) {
  return collected > 1 && collected < LineChunkBytes && collected % LineAgeCheckBytes != 0 &&
         line.Kind != LineKind::Test;
}
void LineTransmitted(UartLine& line, UartChip& chip);
// After RBR was read: watch the descriptor again once the chip wants more.
void LineAfterReceive(UartLine& line, UartChip& chip);
// Whether a driver takes received bytes now; reading stops while none does.
void LineSetListening(UartLine& line, UartChip& chip, bool listening);
// After MCR was written: DTR and RTS to the modem lines; DTR dropped hangs up.
void LineAfterModemControl(UartLine& line, UartChip& chip, uint8_t oldMcr);
// After LCR was written with the divisor latch off: speed and framing to the tty.
void LineApplySettings(UartLine& line, const UartChip& chip);

// After a poll: write what is collected, read what came, follow the modem lines.
void LineService(UartLine& line, UartChip& chip);
// Writes what is collected as far as the descriptor takes it now.
void LineFlush(UartLine& line, UartChip& chip);
// The same, waiting up to a second for a slow line to take the rest.
void LineFlushWait(UartLine& line, UartChip& chip);

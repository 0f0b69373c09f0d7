// The I/O port bus: address decoding to the four UARTs, the 8259 and any
// attached device; the IRQ lines the UARTs drive; the service after waits.
#include "platform/uart/uart.h"

#include <array>
#include <chrono>
#include <cstring>
#include <thread>
#include <vector>

#include "platform/uart/uart_chip.h"
#include "platform/uart/uart_line.h"
#include "platform/wait/wait.h"

namespace {

constexpr int UartCount = 4;
constexpr uint16_t UartBase[UartCount] = {0x3F8, 0x2F8, 0x3E8, 0x2E8};
constexpr uint8_t UartIrq[UartCount] = {4, 3, 4, 3};
constexpr int StepMs = 1;

struct PortDevice {
  uint16_t First;
  uint16_t Last;
  uint8_t (*In)(uint16_t);
  void (*Out)(uint16_t, uint8_t);
};

// The emulated serial hardware, one record so that a test can reset it.
struct UartMachine {
  UartChip Chips[UartCount];
  UartLine Lines[UartCount];
  bool LineReady[UartCount] = {};  // the line side has been set up
  uint8_t ChipIrqs = 0;            // bit i: chip i's interrupt output as last seen
  int64_t LastServiceMs = 0;       // when the lines were last looked at
  std::vector<PortDevice> Devices;
};

UartMachine TheMachine;  // no other static initialiser touches it

inline UartMachine& Machine() { return TheMachine; }

// 0..3 for an address of a UART's eight registers, else -1. The four bases
// differ only in address bits 8 and 4 (3F8h, 2F8h, 3E8h, 2E8h), so one mask
// finds all 32 addresses and those two bits, inverted, give the index.
constexpr int UartIndexOf(uint16_t address) {
  return int(((~address >> 8) & 1u) | ((~address >> 3) & 2u));
}
constexpr int UartAt(uint16_t address) {
  return (address & ~0x117u) == 0x2E8 ? UartIndexOf(address) : -1;
}
static_assert(UartAt(UartBase[0]) == 0 && UartAt(UartBase[1] + 7) == 1 && UartAt(UartBase[2] + 2) == 2 &&
              UartAt(UartBase[3] + 5) == 3 && UartAt(0x2F0) == -1 && UartAt(0x3FF + 1) == -1);

void ServiceAfterPoll();

// The line side is set up at the first access to a UART.
void SetUpLine(int index) {
  UartMachine& m = Machine();
  m.LineReady[index] = true;
  LineOpen(m.Lines[index], m.Chips[index], index + 1);
  WaitSetAfterPoll(ServiceAfterPoll);
}

UartChip& ReadyChip(int index) {
  UartMachine& m = Machine();
  if (!m.LineReady[index]) [[unlikely]] SetUpLine(index);
  return m.Chips[index];
}

// The request lines that each set of chip outputs (bits of ChipIrqs)
// drives: each IRQ the OR of its chips.
constexpr std::array<uint8_t, 1u << UartCount> IrqLinesOf = [] {
  std::array<uint8_t, 1u << UartCount> lines{};
  for (unsigned chips = 0; chips < lines.size(); ++chips) {
    for (int i = 0; i < UartCount; ++i) {
      if (chips & (1u << i)) lines[chips] |= uint8_t(1u << UartIrq[i]);
    }
  }
  return lines;
}();

// The chips' outputs are followed here; the 8259 hears of the IRQ lines
// that rose. True when that latched a request that can interrupt now.
[[gnu::always_inline]] inline bool FollowIrqs(uint8_t chipIrqs) {
  UartMachine& m = Machine();
  uint8_t risen = IrqLinesOf[chipIrqs] & ~IrqLinesOf[m.ChipIrqs];
  m.ChipIrqs = chipIrqs;
  return risen != 0 && PicRaise(risen);
}

// The output of one chip as it is now, in the bits of ChipIrqs.
[[gnu::always_inline]] inline uint8_t WithChipIrq(int index) {
  UartMachine& m = Machine();
  uint8_t bit = uint8_t(1u << index);
  return ChipIrqLine(m.Chips[index]) ? uint8_t(m.ChipIrqs | bit) : uint8_t(m.ChipIrqs & ~bit);
}

// After the lines were serviced or a mask changed: every chip at once.
bool UpdateIrqLines() {
  UartMachine& m = Machine();
  uint8_t chips = 0;
  for (int i = 0; i < UartCount; ++i) {
    if (ChipIrqLine(m.Chips[i])) chips |= uint8_t(1u << i);
  }
  return FollowIrqs(chips);
}

// After a chip may have changed. A request can only be new when an IRQ line
// rose: every other one waiting is held back by the flag, the mask or one in
// service, and is delivered when that changes.
[[gnu::always_inline]] inline void AfterAccess(int chip) {
  if (FollowIrqs(WithChipIrq(chip))) DeliverInterrupts();
}

// After the 8259 itself was read or written: the chips are as they were,
// but a new mask or an end of interrupt may free a request that waits.
void AfterPicAccess() {
  if (InterruptsEnabled()) DeliverInterrupts();
}

// Reads with a side effect on the chip; the others leave its interrupt
// state as it was.
bool ReadChangesChip(const UartChip& chip, uint8_t reg) {
  switch (reg) {
    case uart_reg::Data: return !(chip.Lcr & LcrDlab);
    case uart_reg::Iir:
    case uart_reg::Lsr:
    case uart_reg::Msr: return true;
    default: return false;
  }
}

void ServiceAfterPoll() {
  UartMachine& m = Machine();
  m.LastServiceMs = LineClockMs();
  for (int i = 0; i < UartCount; ++i) {
    if (m.LineReady[i]) LineService(m.Lines[i], m.Chips[i]);
  }
  UpdateIrqLines();
  AfterPicAccess();
}

// A line is read only while a driver would take its bytes: receive
// interrupts on, OUT2 on and the IRQ unmasked at the 8259.
void UpdateListening() {
  UartMachine& m = Machine();
  uint8_t mask = PicRead(PicMaskPort);
  for (int i = 0; i < UartCount; ++i) {
    if (!m.LineReady[i]) continue;
    const UartChip& chip = m.Chips[i];
    bool listening = chip.Present && (chip.Ier & 0x01) && (chip.Mcr & McrOut2) &&
                     !(mask & (1u << UartIrq[i]));
    LineSetListening(m.Lines[i], m.Chips[i], listening);
  }
}

// A transmitting driver's interrupt routine reads IIR and writes THR for
// every byte, so those two accesses take a short way of their own with the
// same effect as the general one. -1 when the access is not one of them.
int FastUart(uint16_t address, uint8_t reg) {
  if ((address & ~0x110u) != 0x2E8u + reg) return -1;  // that register of one of the four
  int index = UartIndexOf(address);
  return Machine().LineReady[index] ? index : -1;
}

// IIR changes the chip only when it ends a THRE interrupt, which can only
// lower its output: nothing for the 8259 to hear. That identification means
// no line-status or received-data cause is enabled and pending, so the
// output stays up only for an enabled modem-status change.
uint8_t ReadIir(int index) {
  UartMachine& m = Machine();
  UartChip& chip = m.Chips[index];
  uint8_t id = ChipReadIir(chip);
  if ((id & 0x0F) != 0x02) return id;
  uint8_t bit = uint8_t(1u << index);
  bool stillUp = (chip.Ier & 0x08) && (chip.Msr & MsrDeltas) && (chip.Mcr & McrOut2);
  m.ChipIrqs = stillUp ? uint8_t(m.ChipIrqs | bit) : uint8_t(m.ChipIrqs & ~bit);
  return id;
}

// THR written the general way: the transmitted bytes' space grown when full,
// and whatever the line side does with the byte.
[[gnu::noinline]] void WriteThrGeneral(int index, uint8_t value) {
  UartMachine& m = Machine();
  UartChip& chip = m.Chips[index];
  ChipTransmit(chip, value);
  if (LineOnlyCollects(m.Lines[index], chip.OutgoingCount)) {
    ChipSetTxRoom(chip, true);
  } else {
    LineTransmitted(m.Lines[index], chip);
  }
  AfterAccess(index);
}

// Most bytes find room and are only collected, the room given back at once:
// that case needs no call but the 8259's, so no registers saved.
void WriteThr(int index, uint8_t value) {
  UartMachine& m = Machine();
  UartChip& chip = m.Chips[index];
  if (!chip.Present) [[unlikely]] return;  // nothing changes: its output stays low
  bool room = chip.OutgoingCount < chip.OutgoingSpace.size();
  bool common = room && LineOnlyCollects(m.Lines[index], chip.OutgoingCount + 1);
  if (!common) [[unlikely]] return WriteThrGeneral(index, value);
  ChipTakeByte(chip, value);
  ChipSetTxRoom(chip, true);
  AfterAccess(index);
}

// Whether the rest of a run written to THR can be collected in one go: no
// handler could run between its bytes (the chip's IRQ cannot interrupt now:
// interrupts off, the IRQ masked or held back by one in service, as in the
// driver's own handler), and none of them has an effect of its own on the
// line side (the first of a collection, the one that fills a chunk, any on
// a test line).
bool CollectsRunAtOnce(int index, size_t count) {
  UartMachine& m = Machine();
  const UartChip& chip = m.Chips[index];
  return chip.Present && chip.OutgoingCount != 0 && chip.OutgoingCount + count < LineChunkBytes &&
         m.Lines[index].Kind != LineKind::Test && !PicWouldInterrupt(IrqLinesOf[1u << index]);
}

// THR written with a run of bytes, as the same bytes one by one would have
// left it: once the rest can go in one go, the line side does what it would
// have done after the last of them (a look at the clock when the run passed
// a multiple of LineAgeCheckBytes) and the IRQ line follows once.
void WriteThrRun(int index, const uint8_t* bytes, size_t count) {
  for (; count > 0 && !CollectsRunAtOnce(index, count); ++bytes, --count) WriteThr(index, *bytes);
  if (count == 0) return;
  UartMachine& m = Machine();
  UartChip& chip = m.Chips[index];
  size_t before = chip.OutgoingCount;
  size_t after = before + count;
  while (chip.OutgoingSpace.size() < after) ChipGrowOutgoing(chip);
  memcpy(chip.OutgoingSpace.data() + before, bytes, count - 1);
  chip.OutgoingCount = after - 1;
  ChipTakeByte(chip, bytes[count - 1]);
  if (before / LineAgeCheckBytes != after / LineAgeCheckBytes) {
    LineTransmitted(m.Lines[index], chip);
  } else {
    ChipSetTxRoom(chip, true);
  }
  AfterAccess(index);
}

uint8_t UartRead(int index, uint8_t reg) {
  UartChip& chip = ReadyChip(index);
  if (!ReadChangesChip(chip, reg)) return ChipRead(chip, reg);
  bool receiving = reg == uart_reg::Data;
  uint8_t value = ChipRead(chip, reg);
  if (receiving) LineAfterReceive(Machine().Lines[index], chip);
  AfterAccess(index);
  return value;
}

void UartWrite(int index, uint8_t reg, uint8_t value) {
  UartMachine& m = Machine();
  UartChip& chip = ReadyChip(index);
  UartLine& line = m.Lines[index];
  uint8_t oldMcr = chip.Mcr;
  bool dlab = chip.Lcr & LcrDlab;
  if (reg == uart_reg::Data && !dlab) {
    WriteThr(index, value);
    return;
  }
  ChipWrite(chip, reg, value);
  if (!chip.Present) return;
  if (reg == uart_reg::Mcr) LineAfterModemControl(line, chip, oldMcr);
  if (reg == uart_reg::Lcr && !(value & LcrDlab)) LineApplySettings(line, chip);
  if ((reg == uart_reg::Ier && !dlab) || reg == uart_reg::Mcr) UpdateListening();
  AfterAccess(index);
}

UartChip& TestChip(int port) { return ReadyChip(port - 1); }

// Whether the last poll reported anything on a line's descriptor.
bool LinesHadEvents() {
  UartMachine& m = Machine();
  for (int i = 0; i < UartCount; ++i) {
    if (m.LineReady[i] && m.Lines[i].Fd >= 0 && WaitLastEvents(m.Lines[i].Fd) != 0) return true;
  }
  return false;
}

// Every other access. Kept out of line, so that the two short ways above
// need no more registers than they use.
[[gnu::noinline]] uint8_t PortInGeneral(uint16_t address) {
  uint8_t value = 0xFF;
  int index = UartAt(address);
  if (index >= 0) {
    return UartRead(index, uint8_t(address & 7));
  } else if (address == PicCommandPort || address == PicMaskPort) {
    value = PicRead(address);
  } else {
    for (const PortDevice& device : Machine().Devices) {
      if (address >= device.First && address <= device.Last) return device.In(address);
    }
    return value;
  }
  AfterPicAccess();
  return value;
}

[[gnu::noinline]] void PortOutGeneral(uint16_t address, uint8_t value) {
  int index = UartAt(address);
  if (index >= 0) {
    UartWrite(index, uint8_t(address & 7), value);
    return;
  } else if (address == PicMaskPort) {
    // A new mask is how a driver opens or closes its line: what was
    // collected goes out first, so that a program started next cannot overtake it.
    UartFlushLines();
    PicWrite(address, value);
    UpdateListening();
    UpdateIrqLines();  // the flush may have given transmitters room
  } else {
    for (const PortDevice& device : Machine().Devices) {
      if (address >= device.First && address <= device.Last) device.Out(address, value);
    }
    return;
  }
  AfterPicAccess();
}

}  // namespace

uint8_t PortIn(uint16_t address) {
  int fast = FastUart(address, uart_reg::Iir);
  return fast >= 0 ? ReadIir(fast) : PortInGeneral(address);
}

// The end of interrupt that closes every interrupt routine takes a short
// way too: the 8259 alone, then what it frees.
void PortOut(uint16_t address, uint8_t value) {
  int fast = FastUart(address, uart_reg::Data);
  if (fast >= 0 && !(Machine().Chips[fast].Lcr & LcrDlab)) {
    WriteThr(fast, value);
  } else if (address == PicCommandPort) {
    PicWrite(address, value);
    AfterPicAccess();
  } else {
    PortOutGeneral(address, value);
  }
}

void PortOutString(uint16_t address, const uint8_t* bytes, size_t count) {
  int fast = FastUart(address, uart_reg::Data);
  if (fast >= 0 && !(Machine().Chips[fast].Lcr & LcrDlab)) {
    WriteThrRun(fast, bytes, count);
  } else {
    for (size_t i = 0; i < count; ++i) PortOut(address, bytes[i]);
  }
}

void AttachPortDevice(uint16_t first, uint16_t last, uint8_t (*in)(uint16_t),
                      void (*out)(uint16_t, uint8_t)) {
  Machine().Devices.push_back(PortDevice{first, last, in, out});
}

// The driver's time-outs count these steps, so a descriptor that stays ready
// without being a line's (a key waiting unread at the keyboard) must not cut
// a step short: the rest of the millisecond is slept out. A step that ends
// early because the line moved lets the waiter look again at once.
void UartWaitStep() {
  auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(StepMs);
  if (!WaitIdle(StepMs) || LinesHadEvents()) return;
  std::this_thread::sleep_until(end);
  WaitIdle(0);
}

void UartServiceNow() {
  UartMachine& m = Machine();
  if (LineClockMs() - m.LastServiceMs < LineFlushAgeMs) return;
  for (int i = 0; i < UartCount; ++i) {
    if (m.LineReady[i] && m.Lines[i].Fd >= 0) {
      WaitIdle(0);
      return;
    }
  }
}

void UartFlushLines() {
  UartMachine& m = Machine();
  for (int i = 0; i < UartCount; ++i) {
    if (m.LineReady[i] && m.Chips[i].OutgoingCount != 0) LineFlushWait(m.Lines[i], m.Chips[i]);
  }
}

void UartResetMachine() {
  UartMachine& m = Machine();
  for (UartLine& line : m.Lines) LineClose(line);
  std::vector<PortDevice> devices = std::move(m.Devices);
  m = UartMachine();
  m.Devices = std::move(devices);
  ResetInterrupts();
}

void UartUseTestLine(int port) {
  UartMachine& m = Machine();
  int index = port - 1;
  m.Chips[index] = UartChip();
  LineOpenTest(m.Lines[index], m.Chips[index]);
  m.LineReady[index] = true;
}

void UartTestReceive(int port, const std::string& bytes) {
  ChipReceive(TestChip(port), reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
  AfterAccess(port - 1);
}

std::string UartTestTakeSent(int port) {
  std::string sent;
  sent.swap(Machine().Lines[port - 1].TestSent);
  return sent;
}

void UartTestSetModemInputs(int port, uint8_t msrLines) {
  ChipSetModemInputs(TestChip(port), msrLines);
  AfterAccess(port - 1);
}

void UartTestHoldTransmitter(int port, bool held) {
  UartMachine& m = Machine();
  m.Lines[port - 1].TestHeld = held;
  ChipSetTxRoom(TestChip(port), !held);
  AfterAccess(port - 1);
}

void UartTestPresentFifo(int port, bool on) { TestChip(port).FifoOn = on; }

void UartTestOmitFifo(int port) { TestChip(port).HasFifo = false; }

void UartTestLineError(int port, uint8_t lsrBits) {
  ChipLineError(TestChip(port), lsrBits);
  AfterAccess(port - 1);
}

uint8_t UartTestModemControl(int port) { return TestChip(port).Mcr; }

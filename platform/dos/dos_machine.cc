// The machine as a whole: its one state record, the count of file
// operations, the descriptors inherited at program start, the exit-handler
// chain and program end, free space, and the settings tests use (fault
// injection, reset).
#include <dirent.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <algorithm>
#include <string>

#include "platform/dos/dos.h"
#include "platform/dos/dos_internal.h"

uint8_t DosFileMode = DosModeReadWrite;

namespace {

// NORDA_FAIL_OPERATION=n[,error] makes the n-th file operation of the run
// fail with the DOS error (5 when none is given), so that whole runs can be
// tried with a fault at each of their steps. The variable is taken out of
// the environment, so that the outside programs the door runs count their
// own operations without it.
void LoadFaultSetting(DosMachineState& state) {
  const char* setting = getenv("NORDA_FAIL_OPERATION");
  if (setting == nullptr) return;
  std::string text = setting;
  unsetenv("NORDA_FAIL_OPERATION");
  size_t comma = text.find(',');
  state.FailAtOperation = static_cast<uint32_t>(strtoul(text.substr(0, comma).c_str(), nullptr, 10));
  state.FailError = comma == std::string::npos ? DosAccessDenied : atoi(text.c_str() + comma + 1);
  state.FailFromEnvironment = true;
}

// NORDA_KILL_AT_WRITE=n ends the run with SIGKILL just before its n-th
// write, as a power cut or a BBS killing a hung node would, so that a test
// can look at what every moment of a run leaves on disk. Taken out of the
// environment as the fault setting is.
void LoadKillSetting(DosMachineState& state) {
  const char* setting = getenv("NORDA_KILL_AT_WRITE");
  if (setting == nullptr) return;
  state.KillAtWrite = static_cast<uint32_t>(strtoul(setting, nullptr, 10));
  unsetenv("NORDA_KILL_AT_WRITE");
  state.KillFromEnvironment = true;
}

// The outcome of NORDA_FAIL_OPERATION and NORDA_KILL_AT_WRITE, on standard
// error, for the tests that walk n over every operation or write of a run.
void TellFaultOutcome(const DosMachineState& state) {
  if (state.KillFromEnvironment)
    fprintf(stderr, "NORDA_KILL_AT_WRITE: not reached in %u writes\n", state.WriteCount);
  if (!state.FailFromEnvironment) return;
  if (state.FailedOperation != 0) {
    fprintf(stderr, "NORDA_FAIL_OPERATION: operation %u of %u failed with error %d\n", state.FailedOperation,
            state.OperationCount, state.FailError);
  } else {
    fprintf(stderr, "NORDA_FAIL_OPERATION: not reached in %u operations\n", state.OperationCount);
  }
}

}  // namespace

DosMachineState* DosLoadedState = nullptr;

DosMachineState& DosFirstState() {
  static DosMachineState state;
  if (!state.Loaded) {
    DosLoadMachine(state);
    LoadFaultSetting(state);
    LoadKillSetting(state);
  }
  DosLoadedState = &state;
  return state;
}

int DosBeginOperation() {
  DosMachineState& state = DosState();
  ++state.OperationCount;
  if (state.FailAtOperation == 0 || state.FailAtOperation != state.OperationCount) return DosOk;
  state.FailAtOperation = 0;
  state.FailedOperation = state.OperationCount;
  return state.FailError;
}

int DosBeginWrite() {
  DosMachineState& state = DosState();
  ++state.WriteCount;
  if (state.KillAtWrite != 0 && state.KillAtWrite == state.WriteCount) kill(getpid(), SIGKILL);
  return DosBeginOperation();
}

void DosFailFileOperation(uint32_t n, int error) {
  DosMachineState& state = DosState();
  state.FailAtOperation = n == 0 ? 0 : state.OperationCount + n;
  state.FailError = error;
}

uint32_t DosFileOperationCount() { return DosState().OperationCount; }

int DosSetShareRetry(uint16_t retries, uint16_t pauseCount) {
  DosState().ShareRetries = retries;
  DosState().SharePauseCount = pauseCount;
  return DosOk;
}

void DosAddExitHandler(void (*handler)()) {
  std::vector<void (*)()>& chain = DosState().ExitHandlers;
  if (std::find(chain.begin(), chain.end(), handler) == chain.end()) chain.push_back(handler);
}

void DosRemoveExitHandler(void (*handler)()) {
  std::vector<void (*)()>& chain = DosState().ExitHandlers;
  chain.erase(std::remove(chain.begin(), chain.end(), handler), chain.end());
}

namespace {

// The old way, where the host cannot close a range at once: the
// descriptors open, read whole before any is closed.
void CloseListedHandles(const std::vector<int>& kept) {
  std::vector<int> open;
  if (DIR* dir = opendir("/proc/self/fd")) {
    while (dirent* entry = readdir(dir)) {
      if (entry->d_name[0] != '.') open.push_back(atoi(entry->d_name));
    }
    closedir(dir);
  }
  for (int fd : open) {
    if (fd > 2 && std::find(kept.begin(), kept.end(), fd) == kept.end()) close(fd);
  }
}

}  // namespace

void DosCloseInheritedHandles(const std::vector<int>& kept) {
  // The ranges between the kept ones, one host call each.
  std::vector<int> sorted = kept;
  std::sort(sorted.begin(), sorted.end());
  unsigned first = 3;
  for (int fd : sorted) {
    if (fd < static_cast<int>(first)) continue;
    if (fd > static_cast<int>(first) && close_range(first, fd - 1, 0) != 0) return CloseListedHandles(kept);
    first = fd + 1;
  }
  if (close_range(first, ~0u, 0) != 0) CloseListedHandles(kept);
}

void DosEndProgram(int exitCode) {
  DosMachineState& state = DosState();
  if (state.EndingProgram) throw DosProgramEnd{exitCode};
  // As with DOS exit procedures, a handler that ends the program again
  // gives the exit code and the chain goes on with the next handler.
  state.EndingProgram = true;
  std::vector<void (*)()> chain = state.ExitHandlers;
  for (auto handler = chain.rbegin(); handler != chain.rend(); ++handler) {
    try {
      (*handler)();
    } catch (const DosProgramEnd& end) {
      exitCode = end.ExitCode;
    }
  }
  state.EndingProgram = false;
  TellFaultOutcome(state);
  throw DosProgramEnd{exitCode};
}

int64_t DosDiskFree(char drive) {
  int number = DosDriveNumber(drive);
  if (number < 0) return -1;
  DosMachineState& state = DosState();
  if (state.TestFreeSpace >= 0) return state.TestFreeSpace;
  struct statvfs info;
  if (statvfs(state.DriveFolder[number].c_str(), &info) != 0) return -1;
  return static_cast<int64_t>(info.f_bavail) * static_cast<int64_t>(info.f_frsize);
}

void DosSetTestFreeSpace(int64_t bytes) { DosState().TestFreeSpace = bytes < 0 ? -1 : bytes; }

void DosResetMachine() {
  DosMachineState& state = DosState();
  // The exit handlers belong to the program's modules, not to the machine.
  std::vector<void (*)()> handlers = state.ExitHandlers;
  state = DosMachineState{};
  state.ExitHandlers = handlers;
  DosFileMode = DosModeReadWrite;
  DosLoadMachine(state);
}

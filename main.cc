// The program entry: start-up, the swap medium, then the main menu. Every
// way out of the door ends in DosEndProgram, which lands here.
#include "platform/dos/dos.h"

int main() {
  try {
    DosEndProgram(0);
  } catch (const DosProgramEnd& end) {
    return end.ExitCode;
  }
}

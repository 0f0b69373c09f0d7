// The program entry: start-up, the swap medium, then the main menu. Every
// way out of the door ends in DosEndProgram, which lands here.
#include "door/main_menu.h"
#include "door/startup.h"
#include "external/exec_swap.h"
#include "platform/dos/dos.h"
#include "platform/uart/uart.h"

int main(int argc, char** argv) {
  try {
    DosCloseInheritedHandles(UartHandedLines());
    CommandLine.Parameters.assign(argv + 1, argv + argc);
    StartDoor();
    StartSwapping();
    MainMenu();
  } catch (const DosProgramEnd& end) {
    return end.ExitCode;
  }
}

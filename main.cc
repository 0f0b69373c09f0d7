// The program entry: start-up, the swap medium, then the main menu. Every
// way out of the door ends in DosEndProgram, which lands here.
#include "door/main_menu.h"
#include "door/startup.h"
#include "external/exec_swap.h"
#include "platform/dos/dos.h"

int main(int argc, char** argv) {
  try {
    CommandLine.Parameters.assign(argv + 1, argv + argc);
    StartDoor();
    StartSwapping();
    MainMenu();
  } catch (const DosProgramEnd& end) {
    return end.ExitCode;
  }
}

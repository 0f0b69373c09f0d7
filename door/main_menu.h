// The main menu: one command per pass until Goodbye or Quit.
#pragma once

// Entered once after start-up; ends only by leaving the door.
[[noreturn]] void MainMenu();

// C)onfig: the caller's packet and transfer settings, edited on one screen
// and saved to the caller's NORDA.CTL record on leaving.
#pragma once

// The command; the main menu calls it on "C". Words typed ahead are taken
// as answers without drawing the screen.
void ConfigEditor();

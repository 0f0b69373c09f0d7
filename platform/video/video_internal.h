// Between the screen's memory and its terminal side.
#pragma once

// The screen as after power-on (blank, light grey on black, colour mode).
void VideoResetMachine();

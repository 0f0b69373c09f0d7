// A board's message numbering: BaseNumber from the control record (record 0
// of MESSAGE.CTL, number field at offset 1) and HighMessage, the number of
// the board's last record.
#pragma once

#include <cstdint>

// Reads record 0 and the record count of conference n's MESSAGE.CTL into its
// BaseNumber and HighMessage (= records + BaseNumber - 1). Fatal on any
// open, seek or read failure.
void ReadBoardLimits(int conference);

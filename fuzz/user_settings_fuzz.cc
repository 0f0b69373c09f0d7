// NORDA.CTL: the door's settings of every caller; the caller's record is
// found or added, then written back.
#include "fuzz/fuzz_target.h"
#include "store/user_settings.h"

const FuzzTarget Target = {
    .Files = {"GT/NORDA.CTL"},
    .Seeds = {{"GT/LINES/NORDA.CTL"}},
    .Read = [] {
      LoadSettings();
      SaveSettings();
    },
};

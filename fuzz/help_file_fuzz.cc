// NORDA.HLP: the help sections, shown a page at a time.
#include "fuzz/fuzz_target.h"
#include "terminal/help_viewer.h"

const FuzzTarget Target = {
    .Files = {"GT/NORDA.HLP"},
    .Seeds = {{"GT/LINES/NORDA.HLP"}},
    .Read = [] {
      TypeAhead("\r\r\r\r\r\r");
      ShowHelp("$main");
      TypeAhead("N");
      ShowHelp("$newuser");
    },
};

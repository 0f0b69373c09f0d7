// The local ANSI interpreter: what the door shows on the sysop's screen,
// display files and message texts included. The input is shown in pieces,
// so that sequences also break across calls.
#include <string>

#include "fuzz/fuzz_target.h"
#include "terminal/terminal.h"

const FuzzTarget Target = {
    .Seeds = {{"GT/GTWELCOM.CBS"}, {"GT/GTBULLET.CBS"}, {"GT/GTBYE.CBS"}, {"PACKET/MESSAGES.DAT"}},
    .Read = [] {
      const std::string& input = FuzzInput();
      for (size_t at = 0; at < input.size(); at += 61) ShowLocal(input.substr(at, 61));
    },
};

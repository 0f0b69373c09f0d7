// GTUSER.BBS: the drop file the BBS writes for the caller.
#include "fuzz/fuzz_target.h"
#include "session/host_files.h"

const FuzzTarget Target = {
    .Files = {"GT/GTUSER.BBS"},
    .Seeds = {{"GT/GTUSER.BBS"}},
    .Read = [] {
      ReadDropFile();
      ActivateTimeBank();
    },
};

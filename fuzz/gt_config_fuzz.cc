// GT.CNF: the host's configuration, read line by line at start-up.
#include "fuzz/fuzz_target.h"
#include "session/host_files.h"

const FuzzTarget Target = {
    .Files = {"GT/GT.CNF"},
    .Seeds = {{"GT/GT.CNF"}},
    .Read = [] {
      ReadGtConfig();
      ApplyFolderDefaults();
    },
};

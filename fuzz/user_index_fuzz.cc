// USER.IDX with USER.CTL: the caller found through the host's hash index.
#include "fuzz/fuzz_target.h"
#include "store/user_record.h"

const FuzzTarget Target = {
    .Files = {"GT/USER.IDX", "GT/USER.CTL"},
    .Seeds = {{"GT/LINES/USER.IDX", "GT/LINES/USER.CTL"}},
    .Read = [] {
      FindUser();
      SaveUserRecord();
    },
};

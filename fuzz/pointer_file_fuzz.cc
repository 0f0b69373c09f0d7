// The pointer file a caller uploads to R)eset: a last-read number for
// each conference.
#include "fuzz/fuzz_target.h"
#include "menus/reset.h"
#include "session/door_config.h"

const FuzzTarget Target = {
    .Files = {"NORDATST.PTR"},
    .Seeds = {{"PACKET/NORDATST.PTR"}},
    .Prepare = [] { Config.BbsId = "NORDATST"; },
    .Read = [] {
      std::array<uint16_t, ConferenceCount> numbers{};
      ReadPointerFile(numbers);
    },
};

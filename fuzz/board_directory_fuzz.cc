// GTMDIR.BBS: the board directory of Select's D)etails, after the netmail
// routings. Once broken off at the first More prompt by a caller of level
// C, once paged to the end by a caller of level A, each board matched to
// the conferences on its folder.
#include <string>

#include "fuzz/fuzz_target.h"
#include "menus/netmail_routings.h"
#include "session/door_config.h"
#include "session/door_session.h"

namespace {

void Configure(int n, const std::string& network, const std::string& name, const std::string& folder) {
  Conferences[n].NetworkId = network;
  Conferences[n].ConferenceName = name;
  Conferences[n].BoardFolder = folder;
}

void ShowAs(char level, const std::string& keys) {
  Session.UserLevel = level;
  TypeAhead(keys);
  ShowNetmailRoutings();
}

}  // namespace

const FuzzTarget Target = {
    .Files = {"GT/GTMDIR.BBS"},
    .Seeds = {{"GT/GTMDIR.BBS"}},
    .Prepare = [] {
      Configure(0, "LO", "MAIN      ", "C:\\GT\\MSG\\MAIN");
      Configure(1, "LO", "SYSOP     ", "C:\\GT\\MSG\\SYSOP");
      Configure(7, "FN", "FIDO      ", "C:\\GT\\MSG\\FIDO");
      Config.NetworkIds = "LO FN ";
      Config.NetmailRouting.fill(NoConference);
      Config.NetmailRouting[1] = 7;
    },
    .Read = [] {
      ShowAs('C', "\rN\r\r");
      // A page ends every 20 boards: answers for 8,000 of them; past them
      // the door waits for a key and ends through its fatal path.
      ShowAs('A', "\r" + std::string(400, '\r'));
    },
};

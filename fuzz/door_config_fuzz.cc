// NORDA.CNF: the door's configuration and its conference lines.
#include "fuzz/fuzz_target.h"
#include "session/door_config.h"
#include "session/door_session.h"

// Feeds the input as NORDA.CNF to the configuration loader, then builds the netmail routing and
// loads the flags of each conference that exists. Prepare first supplies the host paths, a connect
// speed and empty program files in BIN.
const FuzzTarget Target = {
    .Files = {"GT/NORDA.CNF"},
    .Seeds = {{"GT/NORDA.CNF"}},
    .Prepare = [] {
      Host.MainBase = "C:\\GT\\MSG\\MAIN";
      Host.SysopBase = "C:\\GT\\MSG\\SYSOP";
      Session.ConnectSpeed = 14400;
      Session.DosPath = "C:\\BIN";
      for (const char* program : {"PKZIP.EXE", "PKUNZIP.EXE", "DSZ.COM"})
        WriteDriveFile(std::string("BIN/") + program, "");
    },
    .Read = [] {
      LoadDoorConfig();
      BuildNetmailRouting();
      for (int n = 0; n < ConferenceCount; ++n) {
        if (ConferenceExists(n)) LoadConferenceFlags(n);
      }
    },
};

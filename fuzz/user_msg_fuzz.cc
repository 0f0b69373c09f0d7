// USER_MSG.IDX and USER_MSG.CTL of a board, with its MESSAGE.CTL: the
// caller's membership and last-read number, loaded and written back.
#include "common/name_hash.h"
#include "fuzz/fuzz_target.h"
#include "msgbase/board_limits.h"
#include "session/door_config.h"
#include "session/door_session.h"
#include "store/user_msg.h"

const FuzzTarget Target = {
    .Files = {"GT/MSG/MAIN/USER_MSG.IDX", "GT/MSG/MAIN/USER_MSG.CTL", "GT/MSG/MAIN/MESSAGE.CTL"},
    .Seeds = {{"GT/MSG/MAIN/USER_MSG.IDX", "GT/MSG/MAIN/USER_MSG.CTL", "GT/MSG/MAIN/MESSAGE.CTL"},
              {"GT/MSG/SYSOP/USER_MSG.IDX", "GT/MSG/SYSOP/USER_MSG.CTL", "GT/MSG/SYSOP/MESSAGE.CTL"}},
    .Prepare = [] {
      Conferences[0].ConferenceName = "MAIN      ";
      Conferences[0].BoardFolder = "C:\\GT\\MSG\\MAIN";
      Session.NameHash = NameHash(Session.UserKey);
    },
    .Read = [] {
      MakeMissingUserMsgFiles(0);
      ReadBoardLimits(0);
      LoadCallerMembership(0);
      if (Conferences[0].JoinState != NotJoined) SetLastRead(0, Conferences[0].HighMessage);
    },
};

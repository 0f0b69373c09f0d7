// NODELIST.BBS: the netmail check of a reply looks its address up there.
// Replies to a few addresses of the sample's list and one missing, then a
// reply whose text is the input's last part.
#include <string>

#include "fuzz/fuzz_target.h"
#include "rep/netmail_check.h"
#include "rep/reply_state.h"
#include "session/door_config.h"
#include "store/user_record.h"

namespace {

void CheckReply(const std::string& text) {
  StartReply();
  Reading.Text = text;
  NetmailCheck();
  ShowNetmailCost();
}

}  // namespace

const FuzzTarget Target = {
    .Files = {"GT/NODELIST.BBS", ""},
    .Seeds = {{"GT/NODELIST.BBS", ""}},
    .Prepare = [] {
      Conferences[0].NetworkId = "FN";
      Conferences[0].ConferenceName = "FIDO      ";
      Config.NetworkIds = "FN ";
      Config.NetmailRouting.fill(NoConference);
      Config.NetmailRouting[0] = 0;
      Config.HomeNet = 100;
      User.NetmailCredits = 2;
    },
    .Read = [] {
      for (const char* text : {"100/001\xE3Hello", "300/010\xE3", "->200/005\xE3", "999/999\xE3", "12/005\xE3"})
        CheckReply(text);
      CheckReply(FuzzPart(1));
    },
};

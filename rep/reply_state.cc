// The one reading of a reply packet.
#include "rep/reply_state.h"

#include "session/door_session.h"

ReplyReading Reading;

namespace {
// No reading is under way in a fresh session: nothing is left to book.
[[maybe_unused]] const bool ReadingReset = AddRecordReset([] { Reading = ReplyReading{}; });
}  // namespace

void StartReply() {
  Reading.Qwk = QwkHeader{};
  Reading.Text.clear();
  Reading.Conference = 0;
  Reading.ConferenceText.clear();
  Reading.RejectionNote.clear();
  Reading.FirstLine.clear();
  Reading.FirstLineIsAddress = false;
  Reading.NetmailMarked = false;
  Reading.Header = MessageHeader{};
}

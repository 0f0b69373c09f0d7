// The one reading of a reply packet.
#include "rep/reply_state.h"

ReplyReading Reading;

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

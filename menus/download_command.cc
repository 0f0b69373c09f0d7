// The D)ownload command over its three floors: build, compress, send.
#include "menus/download_command.h"

#include "external/send_packet.h"
#include "menus/commands.h"
#include "qwk/download.h"
#include "terminal/terminal.h"

// The transfer outcome is noted for a sent or failed end only, so a send refused for lack of time
// leaves the previous outcome standing, yet still marks the packet offered.
bool SendPacketAndFollowUp() {
  SendOutcome outcome = SendPacket();
  if (outcome.End == SendEnd::Cancelled) return false;
  bool sent = outcome.End == SendEnd::Sent || outcome.End == SendEnd::SentWithReply;
  if (sent || outcome.End == SendEnd::Failed) NoteTransferOutcome(sent);
  // The reply is posted before the hang-up countdown, because a true return makes the door leave.
  if (outcome.End == SendEnd::SentWithReply) {
    Print(Ansi.LineEnd);
    UploadReplyTakenDuringSend(outcome.Transfer);
  }
  if (sent && HangupCountdown()) return true;
  MarkPacketOffered();
  return false;
}

bool Download() {
  PacketChoice choice = ChoosePacket();
  bool resend = choice == PacketChoice::ResendThenBuild || choice == PacketChoice::ResendOnly;
  if (resend && SendPacketAndFollowUp()) return true;
  bool build = choice == PacketChoice::BuildNew || choice == PacketChoice::ResendThenBuild;
  // ResendOnly stops here after its send; ResendThenBuild goes on to build unless the caller was
  // hung up.
  if (!build || !BuildPacket()) return false;
  FinishPacket();
  return SendPacketAndFollowUp();
}

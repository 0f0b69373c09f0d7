// The D)ownload command over its three floors: build, compress, send.
#include "menus/download.h"

#include "external/send_packet.h"
#include "menus/commands.h"
#include "qwk/download.h"
#include "session/door_session.h"
#include "terminal/terminal.h"

// Builds, finishes and sends a packet, sending an earlier one first when the caller chose a
// resend. Both sends go through SendPacketAndFollowUp. Its true result means hang up and is passed
// straight on, so nothing more is built after it.
bool SendPacketAndFollowUp() {
  SendEnd end = SendPacket();
  if (end == SendEnd::Cancelled) return false;
  if (end == SendEnd::SentWithReply) {
    Print(Ansi.LineEnd);
    UploadCommand(false);
  }
  bool sent = end == SendEnd::Sent || end == SendEnd::SentWithReply;
  if (sent && HangupCountdown()) return true;
  Session.PacketOffered = true;
  return false;
}

bool Download() {
  PacketChoice choice = ChoosePacket();
  bool resend = choice == PacketChoice::ResendThenBuild || choice == PacketChoice::ResendOnly;
  // A cancelled or failed resend gives false too, so ResendThenBuild still goes on to build.
  if (resend && SendPacketAndFollowUp()) return true;
  bool build = choice == PacketChoice::BuildNew || choice == PacketChoice::ResendThenBuild;
  if (!build || !BuildPacket()) return false;
  FinishPacket();
  return SendPacketAndFollowUp();
}

// The Upload command: the reply packet received (or found after an HS/Link
// send), its speed reported, unpacked, and its message file handed to the
// reply reader.
#include <cmath>
#include <set>

#include "common/text.h"
#include "external/protocols.h"
#include "external/run_external.h"
#include "menus/commands.h"
#include "platform/dos/dos.h"
#include "rep/process_reply.h"
#include "session/door_config.h"
#include "session/log.h"
#include "session/node_status.h"
#include "terminal/terminal.h"

namespace {

constexpr double SecondsPerDay = 86400;

// Bytes per second, rounded. A run timed across midnight counts from the
// day before; one that took no measurable time counts as one second.
uint32_t ReceiveSpeed(uint32_t size, double seconds) {
  if (seconds < 0) seconds += SecondsPerDay;
  if (seconds <= 0) return size;
  return static_cast<uint32_t>(std::lround(size / seconds));
}

void ReportSpeed(const std::string& replyName, uint32_t size, double seconds) {
  std::string speed = IntToText(ReceiveSpeed(size, seconds));
  LogLine("received " + IntToText(size) + " bytes of [" + replyName + "] at " + speed + " cps");
  Print(Ansi.Bold + Ansi.Yellow + "Average transfer speed: " + Ansi.Cyan + speed + Ansi.Yellow +
        " bytes/second" + Ansi.LineEnd + Ansi.LineEnd + "Decompressing ..." + Ansi.Reset + Ansi.LineEnd);
}

// The files of the work directory, by name.
std::set<std::string> WorkDirectoryFiles() {
  std::set<std::string> names;
  DosSearch search;
  for (int result = DosFindFirst("*.*", DosAttrArchive, search); result == DosOk; result = DosFindNext(search))
    names.insert(search.Name);
  return names;
}

// Members of the reply other than its message file are not the door's: left
// in the work directory they would be packed into the next packet built on
// this node, for whichever caller comes next.
void RemoveOtherMembers(const std::set<std::string>& before, const std::string& messageName) {
  for (const std::string& name : WorkDirectoryFiles()) {
    // One that cannot go is emptied with the work folder at the next start.
    if (!before.count(name) && name != messageName) (void)DosDeleteFile(name);
  }
}

// A reply that unpacks past the bound is refused whole: nothing of it posts.
void RefuseLargeReply(const std::string& replyName) {
  LogLine("reply packet [" + replyName + "] too large: more than " +
          IntToText(static_cast<int64_t>(Config.ReplyBound.Bytes / 1024)) + "K or " +
          IntToText(Config.ReplyBound.Members) + " files unpacked");
  Print(Ansi.Bold + Ansi.Red + "Your uploaded packet is too large.  Cannot process." + Ansi.LineEnd);
}

void ReadMessageFile(const std::string& messageName) {
  if (FindReceivedFile(messageName).Arrived) {
    ProcessReply();
    return;
  }
  LogLine("no [" + messageName + "] inside of REP packet");
  Print(Ansi.Bold + Ansi.Red + "Your uploaded packet contains no " + messageName + " file.  Cannot process." +
        Ansi.LineEnd);
}

void StartUpload() {
  LogLine("U)pload");
  SetNodeStatus("UPLOAD REP");
}

// The reply in the work directory, received by the run given: checked,
// unpacked and posted.
void TakeReply(const ReceivedFile& reply) {
  std::string replyName = Config.BbsId + ".REP";
  if (!reply.Arrived || reply.Run.LastExitStatus != 0) {
    Print(Ansi.Bold + Ansi.Red + "You have not successfully uploaded the file " + replyName + "." +
          Ansi.LineEnd);
    return;
  }
  ReportSpeed(replyName, reply.Size, reply.Run.LastRunSeconds);
  // A message file already here is none of this reply's.
  std::string messageName = Config.BbsId + ".MSG";
  (void)DosDeleteFile(messageName);  // usually not there: the work folder is cleaned after each reply
  std::set<std::string> before = WorkDirectoryFiles();
  if (UnpackReply(replyName) == UnpackOutcome::TooLarge) {
    RemoveOtherMembers(before, "");
    RefuseLargeReply(replyName);
    return;
  }
  RemoveOtherMembers(before, messageName);
  ReadMessageFile(messageName);
}

}  // namespace

void UploadCommand() {
  StartUpload();
  TakeReply(ReceiveFile(".REP"));
}

void UploadReplyTakenDuringSend(const ChildRunRecord& send) {
  StartUpload();
  ReceivedFile reply = FindReceivedFile(Config.BbsId + ".REP");
  reply.Run = send;
  TakeReply(reply);
}

// The node's record in the host's PID_FILE.BBS (multi-line installations):
// marked as running the door at start-up, kept current by SetNodeStatus and
// restored byte for byte when the door leaves.
//
// PidRecord, 384 bytes; record number = node:
//   offset size written by the door
//        0    2 status code 2, at start-up
//        2   20 LineDescription (GT.CNF LD), at start-up
//       22   14 "NORDA 1.0", at start-up
//       36   32 activity: "NORDA: INITIALIZING", then "NORDA: " + status
//       68   32 caller: ProperName(UserName) at start-up; UserName later
//      100   64 emptied at start-up
//      164   66 emptied at start-up
//      230   80 emptied at start-up
//      310   10 "NORDA" at start-up; later the caller's USER.CTL bytes 156..165
//      320   64 emptied at start-up
// Text fields are NUL-padded; other bytes are kept as read.
#include <array>

#include "common/le_fields.h"
#include "common/text.h"
#include "platform/dos/dos.h"
#include "session/close_file.h"
#include "session/door_session.h"
#include "session/fatal.h"
#include "session/node_status.h"

namespace {

constexpr uint32_t PidRecordSize = 384;
namespace PidLayout {
constexpr size_t Status = 0;
constexpr size_t Description = 2, DescriptionWidth = 20;
constexpr size_t Program = 22, ProgramWidth = 14;
constexpr size_t Activity = 36, ActivityWidth = 32;
constexpr size_t Caller = 68, CallerWidth = 32;
constexpr size_t Blank1 = 100, Blank1Width = 64;
constexpr size_t Blank2 = 164, Blank2Width = 66;
constexpr size_t Blank3 = 230, Blank3Width = 80;
constexpr size_t Node = 310, NodeWidth = 10;
constexpr size_t Blank4 = 320, Blank4Width = 64;
static_assert(Blank4 + Blank4Width == PidRecordSize);
}  // namespace PidLayout

using PidRecord = std::array<uint8_t, PidRecordSize>;
constexpr size_t NodeWidthBytes = PidLayout::NodeWidth;

struct NodeRecordState {
  PidRecord Saved{};   // the record as the BBS left it
  bool HaveSaved = false;
  std::array<uint8_t, NodeWidthBytes> CallerBytes{};  // the caller's USER.CTL bytes 156..165
};
NodeRecordState NodeRecord;

[[maybe_unused]] const bool NodeRecordReset = AddRecordReset([] { NodeRecord = NodeRecordState{}; });

std::string PidFileName() { return Host.HomeDir + "\\PID_FILE.BBS"; }

// Opens PID_FILE.BBS; an open failure is fatal.
void OpenPidFile(DosFile& file) {
  NoteFileName(PidFileName());
  CheckIo(DosOpenRecords(file, PidFileName(), PidRecordSize));
}

// Writes the node's record; the first error, or 0.
[[nodiscard]] int WriteNodeRecord(DosFile& file, const PidRecord& record) {
  if (int result = DosSeekRecord(file, Session.Node)) return result;
  return DosWriteRecord(file, record.data());
}

// The BBS reads the node's record to see whether the node is free, so its
// restoring is tried again after a failure (a network's passing trouble).
constexpr int RestoreAttempts = 3;

bool TryRestoreNodeRecord() {
  DosFile file;
  NoteFileName(PidFileName());
  if (DosOpenRecords(file, PidFileName(), PidRecordSize) != DosOk) return false;
  bool written = DosSeekRecord(file, Session.Node) == DosOk && DosWriteRecord(file, NodeRecord.Saved.data()) == DosOk;
  CloseAfterUse(file);
  return written;
}

}  // namespace

void MarkNodeRunningDoor() {
  if (!Session.MultiLine) return;
  DosFile file;
  OpenPidFile(file);
  PidRecord record{};
  CheckIo(DosSeekRecord(file, Session.Node));
  CheckIo(DosReadRecord(file, record.data()));
  NodeRecord.Saved = record;
  NodeRecord.HaveSaved = true;
  using namespace PidLayout;
  PutU16(record.data(), Status, 2);
  PutFixedText(record.data(), Description, DescriptionWidth, Host.LineDescription);
  PutFixedText(record.data(), Program, ProgramWidth, "NORDA 1.0");
  PutFixedText(record.data(), Activity, ActivityWidth, "NORDA: INITIALIZING");
  PutFixedText(record.data(), Caller, CallerWidth, ProperName(Session.UserName));
  PutFixedText(record.data(), Blank1, Blank1Width, "");
  PutFixedText(record.data(), Blank2, Blank2Width, "");
  PutFixedText(record.data(), Blank3, Blank3Width, "");
  PutFixedText(record.data(), Node, NodeWidth, "NORDA");
  PutFixedText(record.data(), Blank4, Blank4Width, "");
  CheckIo(WriteNodeRecord(file, record));
  CloseAfterUse(file);
}

void SetNodeStatus(const std::string& status) {
  if (!Session.MultiLine) return;
  DosFile file;
  OpenPidFile(file);
  PidRecord record{};
  if (DosSeekRecord(file, Session.Node) == DosOk && DosReadRecord(file, record.data()) == DosOk) {
    using namespace PidLayout;
    PutFixedText(record.data(), Activity, ActivityWidth, "NORDA: " + status);
    PutFixedText(record.data(), Caller, CallerWidth, Session.UserName);
    std::copy(NodeRecord.CallerBytes.begin(), NodeRecord.CallerBytes.end(), record.begin() + Node);
    // The status is only shown to the BBS and the other nodes: a record
    // that cannot be written keeps the last one.
    (void)WriteNodeRecord(file, record);
  }
  CloseAfterUse(file);
}

void SetNodeCallerBytes(const std::array<uint8_t, 10>& bytes) { NodeRecord.CallerBytes = bytes; }

void RestoreNodeRecord() {
  if (!Session.MultiLine || !NodeRecord.HaveSaved) return;
  for (int attempt = 0; attempt < RestoreAttempts; ++attempt) {
    if (TryRestoreNodeRecord()) return;
  }
}

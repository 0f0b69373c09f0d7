// Offline file requests: the name is looked up in FILES.IDX with the host's
// probe sequence, confirmed by the name in FILES.CTL, and its tag line is
// added to GT_TAG.LST unless it is there already.
//
// A tag line of GT_TAG.LST: the FILES.CTL tag number in decimal, padded with
// zeros to 8 digits, a blank, the folder and the file name
// ("00012345 C:\GT\FILES\UPLOADS\PROGRAM.ZIP"). The send after the next
// download takes the path from character 10 on.
#include "rep/file_request.h"

#include <optional>

#include "common/name_hash.h"
#include "common/text.h"
#include "platform/dos/dos.h"
#include "session/append_text.h"
#include "session/close_file.h"
#include "session/control_file.h"
#include "session/door_session.h"
#include "session/fatal.h"
#include "store/file_record.h"
#include "store/hash_index.h"
#include "terminal/terminal.h"

namespace {

constexpr size_t RequestPrefixLength = 3;  // "DL:"

// The FILES.CTL record of the name, through the open index; none when an
// empty slot ends the search or every slot has been visited.
std::optional<FileRecord> FindFile(DosFile& control, DosFile& index, const std::string& name) {
  uint16_t hash = NameHash(name);
  uint32_t records = 0;
  CheckIo(DosRecordCount(index, records));
  ProbeWalk walk;
  if (!StartProbe(hash, records, walk)) return std::nullopt;
  do {
    IndexSlot slot;
    ReadIndexSlot(index, walk.Slot, slot);
    if (slot.Hash == 0) return std::nullopt;
    if (slot.Hash != hash) continue;
    // Another name with the same hash is told apart by the record's name.
    uint8_t bytes[FileRecordSize];
    CheckIo(DosSeekRecord(control, slot.RecordNo));
    CheckIo(DosReadRecord(control, bytes));
    FileRecord record;
    DecodeFileRecord(bytes, record);
    if (UpperCase(record.Name) == name) return record;
  } while (NextProbe(walk));
  return std::nullopt;
}

std::string TagLine(const FileRecord& record) {
  return ZeroPad(IntToText(record.TagNumber), 8) + " " + record.Folder + record.Name;
}

bool AlreadyTagged(const std::string& listName, const std::string& tagLine) {
  DosFile list;
  if (DosOpenText(list, listName) != DosOk) return false;
  bool found = false;
  std::string line;
  while (!found && !DosTextEof(list) && DosReadLine(list, line) == DosOk) found = line == tagLine;
  CloseAfterUse(list);
  return found;
}

// The host's list belongs to the BBS as well: a list that cannot be
// written drops the request without a word.
void AppendTagLine(const std::string& listName, const std::string& tagLine) {
  DosFile list;
  if (AppendOrCreateText(list, listName) != DosOk) return;
  (void)DosWriteLine(list, tagLine);
  CloseAfterUse(list);
}

}  // namespace

void FileRequest(const std::string& request) {
  if (HasDoorOption('L')) {
    Print(Ansi.Bold + Ansi.Yellow + "The sysop has not authorized offline file downloading." + Ansi.LineEnd);
    return;
  }
  std::string name = UpperCase(request);
  if (name.compare(0, RequestPrefixLength, "DL:") == 0) name.erase(0, RequestPrefixLength);
  DosFile control, index;
  OpenControlFile(control, Host.HomeDir, FilesCtlFile, FileRecordSize);
  OpenControlFile(index, Host.HomeDir, FilesIdxFile, IndexRecordSize);
  std::optional<FileRecord> found = FindFile(control, index, name);
  CloseAfterUse(control);
  CloseAfterUse(index);
  if (!found) {
    Print(Ansi.Bold + Ansi.Yellow + "File [" + Ansi.Cyan + name + Ansi.Yellow + "] not found in database" +
          Ansi.LineEnd);
    return;
  }
  Print(Ansi.Bold + Ansi.Yellow + "Adding file [" + Ansi.Cyan + name + Ansi.Yellow + "] to tagged file list" +
        Ansi.LineEnd);
  std::string listName = Host.GtPath + "\\GT_TAG.LST";
  std::string tagLine = TagLine(*found);
  if (AlreadyTagged(listName, tagLine)) {
    Print(Ansi.Bold + Ansi.Yellow + "File already on tagged file list" + Ansi.LineEnd);
    return;
  }
  AppendTagLine(listName, tagLine);
}

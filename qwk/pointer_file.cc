// The pointer file BBSID.PTR: the prepared last-read number of each of the
// 510 conferences, 4 bytes little-endian each (upper half zero), in number
// order. The reset command reads it back.
#include "qwk/companion_files.h"

#include <vector>

#include "common/le_fields.h"
#include "platform/dos/dos.h"
#include "session/door_config.h"
#include "session/fatal.h"

namespace {
constexpr uint32_t PointerRecordSize = 4;
}

void WritePointerFile() {
  std::vector<uint8_t> records(PointerRecordSize * ConferenceCount);
  for (int n = 0; n < ConferenceCount; ++n) {
    PutU32(records.data(), PointerRecordSize * n, Conferences[n].PendingLastRead);
  }
  std::string name = Config.BbsId + ".PTR";
  DosFile file;
  NoteFileName(DosFullPath(name));
  CheckIo(DosCreateRecords(file, name, PointerRecordSize));
  CheckIo(DosWriteRecords(file, records.data(), ConferenceCount));
  CheckIo(DosClose(file));
}

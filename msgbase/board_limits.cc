// Reading a board's message numbering at start-up.
#include "msgbase/board_limits.h"

#include "common/le_fields.h"
#include "msgbase/message_header.h"
#include "platform/dos/dos.h"
#include "session/close_file.h"
#include "session/control_file.h"
#include "session/door_config.h"
#include "session/fatal.h"

namespace {
constexpr size_t ControlNumberOffset = 1;  // BaseNumber in record 0
}

void ReadBoardLimits(int conference) {
  ConferenceEntry& entry = Conferences[conference];
  DosFile headers;
  OpenControlFile(headers, entry.BoardFolder, MessageCtlFile, MessageHeaderSize);
  uint8_t control[MessageHeaderSize];
  CheckIo(DosReadRecord(headers, control));
  uint32_t records = 0;
  CheckIo(DosRecordCount(headers, records));
  CloseAfterUse(headers);
  entry.BaseNumber = GetU16(control, ControlNumberOffset);
  entry.HighMessage = static_cast<uint16_t>(records + entry.BaseNumber - 1);
}

// A board's MESSAGE.CTL with its texts in both storage modes: every header
// read, and each message's text read as a packet scan reads it.
#include "fuzz/fuzz_target.h"
#include "msgbase/board_limits.h"
#include "msgbase/header_file.h"
#include "msgbase/message_text.h"
#include "session/door_config.h"

namespace {

// Walks a board's headers from BaseNumber until ReadHeader returns false and drains each message's
// text line by line, dropping the lines because reading them is the whole exercise. Prepare first
// points conference 0 at the folder that holds the input. Read then scans that input twice, once
// in each storage mode, with a fresh HeaderFile and TextReader each time.
void ScanBoard(TextMode mode) {
  HeaderFile headers;
  OpenHeaders(headers, 0);
  SeekMessage(headers, headers.BaseNumber);
  TextReader reader;
  StartTextScan(reader, Conferences[0].BoardFolder, mode);
  MessageHeader header;
  std::string_view line;
  while (ReadHeader(headers, header)) {
    if (OpenText(reader, RecordMessageNumber(headers))) {
      while (ReadTextLine(reader, line)) {
      }
    }
    CloseText(reader);
  }
  EndTextScan(reader);
  CloseHeaders(headers);
}

}  // namespace

const FuzzTarget Target = {
    .Files = {"GT/MSG/B/MESSAGE.CTL", "GT/MSG/B/GTMSGS/00001.MES", "GT/MSG/B/GTMSGS/00002.MES",
              "GT/MSG/B/GTMSGS/00001.MSG", "GT/MSG/B/GTMSGS/00002.MSG"},
    .Seeds = {{"GT/MSG/MAIN/MESSAGE.CTL", "GT/MSG/MAIN/GTMSGS/00001.MES", "GT/MSG/MAIN/GTMSGS/00002.MES",
               "GT/MSG/MAIN/GTMSGS/00001.MSG", "GT/MSG/MAIN/GTMSGS/00002.MSG"},
              {"GT/MSG/SYSOP/MESSAGE.CTL", "GT/MSG/SYSOP/GTMSGS/00001.MES", "",
               "GT/MSG/SYSOP/GTMSGS/00001.MSG", "GT/MSG/SYSOP/GTMSGS/00002.MSG"}},
    .Prepare = [] {
      Conferences[0].ConferenceName = "B         ";
      // Must be the folder where .Files puts the input, GT/MSG/B on drive C:, or the scan would
      // not reach it.
      Conferences[0].BoardFolder = "C:\\GT\\MSG\\B";
    },
    .Read = [] {
      ReadBoardLimits(0);
      ScanBoard(TextMode::Packed);
      ScanBoard(TextMode::PerMessage);
    },
};

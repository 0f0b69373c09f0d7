// FILES.IDX with FILES.CTL and the host's tag list GT_TAG.LST: offline file
// requests for the names of the file records, each twice (the second finds
// the name tagged), then for the name the input's last part asks for.
#include <algorithm>

#include "fuzz/fuzz_target.h"
#include "rep/file_request.h"
#include "store/file_record.h"

namespace {

constexpr size_t RequestedRecords = 8;  // records 1..8 (record 0 is the header)

void RequestRecordNames(const std::string& control) {
  size_t records = std::min(control.size() / FileRecordSize, RequestedRecords + 1);
  for (size_t k = 1; k < records; ++k) {
    FileRecord record;
    DecodeFileRecord(reinterpret_cast<const uint8_t*>(control.data()) + k * FileRecordSize, record);
    FileRequest("DL:" + record.Name);
    FileRequest(record.Name);
  }
}

}  // namespace

const FuzzTarget Target = {
    .Files = {"GT/FILES.IDX", "GT/FILES.CTL", "GT/GT_TAG.LST", ""},
    .Seeds = {{"GT/LINES/FILES.IDX", "GT/LINES/FILES.CTL", "GT/GT_TAG.LST", ""},
              {"GT/LINES/FILES.IDX", "GT/LINES/FILES.CTL", "", ""}},
    .Read = [] {
      RequestRecordNames(FuzzPart(1));
      FileRequest(FuzzPart(3));
    },
};

// IndexRecord: one 5-byte entry of a conference's .NDX file or of
// PERSONAL.NDX, pointing at a message's header block in MESSAGES.DAT.
//
//   offset size field
//        0    4 IndexBlock       header block number (banner = 1), MSBIN
//        4    1 IndexConference  low 8 bits of the conference number
#pragma once

#include <array>
#include <cstdint>
#include <string>

namespace IndexLayout {
constexpr size_t Block = 0;
constexpr size_t Conference = 4;
constexpr uint32_t RecordSize = 5;
}  // namespace IndexLayout

using IndexRecordBytes = std::array<uint8_t, IndexLayout::RecordSize>;

IndexRecordBytes EncodeIndexRecord(uint32_t headerBlock, int conference);

// "000.NDX" .. "509.NDX".
std::string IndexFileName(int conference);
constexpr char PersonalIndexName[] = "PERSONAL.NDX";

// The XMODEM/YMODEM send watcher, fed both directions of made-up transfers.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "dosbin/xmodem_watch.h"

namespace {

// A block as a sender writes it; check 1 gives the checksum, 2 the CRC.
std::string Block(uint8_t number, const std::string& data, size_t check, bool corrupt = false) {
  // Any size other than 128 gets STX, so data must hold exactly 128 or 1024 bytes for the watcher
  // to find the block's end.
  std::string block(1, data.size() == XmodemShortBlock ? '\x01' : '\x02');
  block.push_back(static_cast<char>(number));
  block.push_back(static_cast<char>(255 - number));
  block += data;
  const uint8_t* bytes = reinterpret_cast<const uint8_t*>(data.data());
  if (check == 1) {
    uint8_t sum = 0;
    for (size_t i = 0; i < data.size(); ++i) sum = static_cast<uint8_t>(sum + bytes[i]);
    block.push_back(static_cast<char>(sum));
  } else {
    uint16_t crc = XmodemCrc(bytes, data.size());
    block.push_back(static_cast<char>(crc >> 8));
    block.push_back(static_cast<char>(crc & 0xFF));
  }
  // Index 5 is the third data byte, after the 3 header bytes. It changes after the check was
  // computed, so the header still holds and only the check fails.
  if (corrupt) block[5] ^= 0x55;
  return block;
}

// Builds a 128-byte block with a CRC. An empty name puts the NUL first in the data, which the
// watcher takes as the end of the batch even though the digits of a size follow it.
std::string BlockZero(const std::string& name) {
  std::string data = name + std::string(1, '\0') + "70001";
  data.resize(XmodemShortBlock, '\0');
  return Block(0, data, 2);
}

// A run of bytes in one direction; the watcher meets the steps of a case in their listed order.
struct Step {
  bool FromSender;
  std::string Bytes;
};

struct WatchCase {
  // Becomes part of the test's name, so it must be unique in the table and valid there.
  const char* Name;
  bool Batch;
  std::vector<Step> Steps;
  // This and the next two are the state expected after the last step, not along the way.
  bool Complete;
  bool EndPending;
  bool Broken;
};

// Tests are listed under the case name, not its bytes.
void PrintTo(const WatchCase& c, std::ostream* out) { *out << c.Name; }

// Crc is the receiver's 'C' request, not a computed check.
const std::string Ack(1, '\x06'), Nak(1, '\x15'), Eot(1, '\x04'), Crc = "C";
const std::string Data(XmodemShortBlock, 'd');
const std::string Eots(XmodemLongBlock, '\x04');  // data bytes that look like EOT

class XmodemWatchCases : public ::testing::TestWithParam<WatchCase> {};

TEST_P(XmodemWatchCases, JudgesTheEndOnlyFromWholeValidBlocks) {
  const WatchCase& c = GetParam();
  XmodemWatch watch;
  // Set before any byte is fed, since it decides what the ACK of an EOT means.
  watch.Batch = c.Batch;
  for (const Step& step : c.Steps) {
    const uint8_t* bytes = reinterpret_cast<const uint8_t*>(step.Bytes.data());
    // Bytes come in pieces of any size: feed one at a time.
    for (size_t i = 0; i < step.Bytes.size(); ++i) {
      if (step.FromSender) {
        WatchSender(watch, bytes + i, 1);
      } else {
        WatchReceiver(watch, bytes + i, 1);
      }
    }
  }
  EXPECT_EQ(watch.Complete, c.Complete);
  EXPECT_EQ(XmodemEndPending(watch), c.EndPending);
  EXPECT_EQ(watch.Broken, c.Broken);
}

// In the case with two 'C' and a NAK, the NAK leaves CheckBytes at 1 and the block ends after 132
// bytes; with 2 the watcher would swallow the EOT as byte 133. After a damaged block, the EOT and
// its ACK no longer count. The batch cases differ in where they stop: the ACK of the EOT only sets
// FileStarting, so nothing is pending; the empty block 0 sets EndSent and makes the end pending;
// its ACK completes the transfer.
INSTANTIATE_TEST_SUITE_P(
    Streams, XmodemWatchCases,
    ::testing::Values(
        WatchCase{"CrcEndAcknowledged", false,
                  {{false, Crc}, {true, Block(1, Data, 2)}, {false, Ack}, {true, Eot},
                   {false, Ack}},
                  true, false, false},
        WatchCase{"ChecksumEotNakedThenAcknowledged", false,
                  {{false, Nak}, {true, Block(1, Data, 1)}, {false, Ack}, {true, Eot},
                   {false, Nak}, {true, Eot}, {false, Ack}},
                  true, false, false},
        WatchCase{"LastRequestBeforeTheFirstBlockSetsTheCheck", false,
                  {{false, Crc + Crc + Nak}, {true, Block(1, Data, 1)}, {false, Ack}, {true, Eot},
                   {false, Ack}},
                  true, false, false},
        WatchCase{"EotUnanswered", false,
                  {{false, Crc}, {true, Block(1, Data, 2)}, {false, Ack}, {true, Eot}},
                  false, true, false},
        WatchCase{"EotBytesInsideABlockAreData", false,
                  {{false, Crc}, {true, Block(1, Eots, 2)}, {false, Ack}},
                  false, false, false},
        WatchCase{"DamagedBlockStopsJudging", false,
                  {{false, Crc}, {true, Block(1, Data, 2, true)}, {false, Ack}, {true, Eot},
                   {false, Ack}},
                  false, false, true},
        WatchCase{"BatchFileEndIsNotTheEnd", true,
                  {{false, Crc}, {true, BlockZero("XXD.QWK")}, {false, Ack + Crc},
                   {true, Block(1, Data, 2)}, {false, Ack}, {true, Eot}, {false, Ack}},
                  false, false, false},
        WatchCase{"BatchEndAcknowledged", true,
                  {{false, Crc}, {true, BlockZero("XXD.QWK")}, {false, Ack + Crc},
                   {true, Block(1, Data, 2)}, {false, Ack}, {true, Eot}, {false, Ack + Crc},
                   {true, BlockZero("")}, {false, Ack}},
                  true, false, false},
        WatchCase{"BatchEndUnanswered", true,
                  {{false, Crc}, {true, BlockZero("XXD.QWK")}, {false, Ack + Crc},
                   {true, Block(1, Data, 2)}, {false, Ack}, {true, Eot}, {false, Ack + Crc},
                   {true, BlockZero("")}},
                  false, true, false}),
    [](const ::testing::TestParamInfo<WatchCase>& caseInfo) { return caseInfo.param.Name; });

}  // namespace

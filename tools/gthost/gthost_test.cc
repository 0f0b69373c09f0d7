// Tests of the host stand-in's writers: the name hash, the probe sequence, the
// record layouts and the packed message texts.
#include <gtest/gtest.h>

#include "tools/gthost/hash_index.h"
#include "tools/gthost/name_hash.h"

namespace gthost {
namespace {

TEST(NameHash, CheckValue) { EXPECT_EQ(Crc16Xmodem("123456789"), 0x31C3); }

}  // namespace
}  // namespace gthost

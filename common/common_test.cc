// Text helpers, fixed fields and the name hash.
#include <gtest/gtest.h>

#include "common/le_fields.h"
#include "common/name_hash.h"
#include "common/text.h"

// 0x31C3 is the published check value of CRC-16/XMODEM over these nine digits. That variant starts
// at 0 and has no final XOR, so an empty name hashes to 0.
TEST(NameHash, MatchesCrc16XmodemCheckValue) {
  EXPECT_EQ(NameHash("123456789"), 0x31C3);
  EXPECT_EQ(NameHash(""), 0);
}

// ProperName folds a run of blanks into one and capitalises after a blank, hyphen, dot or
// underscore but not after an apostrophe. PadRight leaves longer text whole, while StoreFixed cuts
// it.
TEST(TextHelpers, Table) {
  struct Case {
    std::string got, want;
  } cases[] = {
      {UpperCase("john doe 1z"), "JOHN DOE 1Z"},
      {ProperName("JOHN   o'DOE-smith"), "John O'doe-Smith"},
      {ProperName("mc.donald_x y"), "Mc.Donald_X Y"},
      {ProperName(""), ""},
      {TrimRight("ab  "), "ab"},
      {TrimRight("   "), ""},
      {PadRight("ab", 4), "ab  "},
      {PadRight("abcde", 4), "abcde"},
      {PadLeft("7", 3), "  7"},
      {ZeroPad("12", 5), "00012"},
      {IntToText(-42), "-42"},
      {NulTrim(std::string("AB\0CD", 5)), "AB"},
      {StoreFixed("ABC", 5), std::string("ABC\0\0", 5)},
      {StoreFixed("ABCDEF", 3), "ABC"},
      {RepeatChar(3, '\xC4'), "\xC4\xC4\xC4"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.want);
    EXPECT_EQ(c.got, c.want);
  }
}

// Text that is not a number gives 0, just as "0" would. A leading blank is accepted and a trailing
// one is not; 2147483648, one past the int32_t maximum, gives 0 instead of wrapping.
TEST(TextHelpers, TextToIntReadsOnlyWholeNumbers) {
  struct Case {
    const char* text;
    int32_t want;
  } cases[] = {{"123", 123}, {"-5", -5}, {"", 0}, {"12a", 0}, {" 1", 1}, {"1 ", 0},
               {"2147483647", 2147483647}, {"2147483648", 0}, {"-", 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(TextToInt(c.text), c.want);
  }
}

// Names compare as posting stores them, each cut to a packet's 25-character
// name field; a blank kept at the cut is part of the name.
TEST(TextHelpers, SameNameComparesPostingsForm) {
  // Leading blanks fold to one but still count; trailing ones go before the cut. In the last two
  // rows 24 letters and one blank fill the 25 characters, so the Z or Q after them is lost.
  struct Case {
    const char* a;
    const char* b;
    bool same;
  } cases[] = {
      {"JOHN DOE", "John Doe", true},
      {"JOHN  SMITH-JONES", "John Smith-Jones", true},
      {"JOHN DOE   ", "john doe", true},
      {" JOHN DOE", "  JOHN DOE", true},
      {" JOHN DOE", "JOHN DOE", false},
      {"JOHN DOE", "JOHN DOES", false},
      {"", "   ", true},
      {"ABCDEFGHIJKLMNOPQRSTUVWXYZ", "abcdefghijklmnopqrstuvwxy", true},
      {"ABCDEFGHIJKLMNOPQRSTUVWX  Z", "ABCDEFGHIJKLMNOPQRSTUVWX", false},
      {"ABCDEFGHIJKLMNOPQRSTUVWX  Z", "ABCDEFGHIJKLMNOPQRSTUVWX Q", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.a) + " | " + c.b);
    EXPECT_EQ(SameName(c.a, c.b), c.same);
    // The answer must not depend on the order of the names.
    EXPECT_EQ(SameName(c.b, c.a), c.same);
  }
}

TEST(LeFields, RoundTripAndGoldenBytes) {
  uint8_t bytes[16] = {};
  // Low byte first: the 16-bit value fills bytes 0-1, the 32-bit one bytes 2-5.
  PutU16(bytes, 0, 0x1234);
  PutU32(bytes, 2, 0xA1B2C3D4);
  EXPECT_EQ(bytes[0], 0x34);
  EXPECT_EQ(bytes[1], 0x12);
  EXPECT_EQ(bytes[2], 0xD4);
  EXPECT_EQ(bytes[5], 0xA1);
  EXPECT_EQ(GetU16(bytes, 0), 0x1234);
  EXPECT_EQ(GetU32(bytes, 2), 0xA1B2C3D4u);

  // Byte 6 holds the length and bytes 7-11 the text, so eleven characters are cut to five.
  PutCounted(bytes, 6, 5, "HELLO WORLD");
  EXPECT_EQ(bytes[6], 5);
  EXPECT_EQ(GetCounted(bytes, 6, 5), "HELLO");
  bytes[6] = 200;  // a damaged length never reads past the field
  EXPECT_EQ(GetCounted(bytes, 6, 5), "HELLO");

  // Bytes 2 and 3 still hold D4 C3 from PutU32, which must not show up after the shorter text.
  PutFixedText(bytes, 0, 4, "AB");
  EXPECT_EQ(GetFixedText(bytes, 0, 4), "AB");
  // Text that fills the field leaves no room for an end mark, so the width alone stops the read.
  PutFixedText(bytes, 0, 4, "ABCDEFG");
  EXPECT_EQ(GetFixedText(bytes, 0, 4), "ABCD");
}

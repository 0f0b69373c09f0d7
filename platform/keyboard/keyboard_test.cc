// Terminal bytes to PC keys, the CRT-style reads, and a piped standard input.
#include <gtest/gtest.h>
#include <unistd.h>

#include "platform/keyboard/keyboard.h"

namespace {

// Each call starts with a fresh decoder state, so a CR ending one input cannot swallow an LF that
// begins the next.
std::vector<BiosKey> Decode(const std::string& bytes, bool complete, size_t& used) {
  KeyDecoderState state;
  std::vector<BiosKey> keys;
  used = DecodeTerminalKeys(bytes, complete, state, keys);
  return keys;
}

TEST(KeyDecoderTest, SequencesBecomePcKeys) {
  struct Case {
    const char* Name;
    std::string Bytes;
    std::vector<std::pair<int, int>> Keys;  // (character, scan)
  };
  // The alt-1 literal is split because a hex escape takes in every hex digit after it. F5 and F6
  // straddle a gap in the numbering: 15 gives 59 + 15 - 11 = 63, while 17 gives 59 + 5 + 17 - 17 =
  // 64.
  const Case cases[] = {
      {"letter", "a", {{'a', 0}}},
      {"enter", "\r", {{0x0D, 0x1C}}},
      {"line feed is enter", "\n", {{0x0D, 0x1C}}},
      {"CR LF is one enter", "\r\n", {{0x0D, 0x1C}}},
      {"two line feeds", "\n\n", {{0x0D, 0x1C}, {0x0D, 0x1C}}},
      {"delete is backspace", "\x7f", {{0x08, 0x0E}}},
      {"ctrl-p", "\x10", {{0x10, 0}}},
      {"alt-1", "\x1b" "1", {{0, 120}}},
      {"up", "\x1b[A", {{0, 72}}},
      {"down", "\x1b[B", {{0, 80}}},
      {"right", "\x1b[C", {{0, 77}}},
      {"left", "\x1bOD", {{0, 75}}},
      {"ctrl-up", "\x1b[1;5A", {{0, 72}}},
      {"F1 xterm", "\x1bOP", {{0, 59}}},
      {"F4 xterm", "\x1bOS", {{0, 62}}},
      {"F1 rxvt", "\x1b[11~", {{0, 59}}},
      {"F5", "\x1b[15~", {{0, 63}}},
      {"F6", "\x1b[17~", {{0, 64}}},
      {"F10", "\x1b[21~", {{0, 68}}},
      {"F3 linux console", "\x1b[[C", {{0, 61}}},
      {"page down", "\x1b[6~", {{0, 81}}},
      {"unknown sequence dropped", "\x1b[99~x", {{'x', 0}}},
      {"lone escape before a letter", "\x1bq", {{0x1B, 0x01}, {'q', 0}}},
      {"escape at the end", "a\x1b", {{'a', 0}, {0x1B, 0x01}}},
      {"unfinished sequence", "\x1b[", {{0x1B, 0x01}, {'[', 0}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    size_t used = 0;
    std::vector<BiosKey> keys = Decode(c.Bytes, true, used);
    // With complete set nothing may be left over, even when a sequence is dropped or cut short.
    EXPECT_EQ(used, c.Bytes.size());
    // Must stop the case on a mismatch, as the loop below indexes both lists by the same count.
    ASSERT_EQ(keys.size(), c.Keys.size());
    for (size_t i = 0; i < keys.size(); ++i) {
      EXPECT_EQ(keys[i].Char, c.Keys[i].first);
      EXPECT_EQ(keys[i].Scan, c.Keys[i].second);
    }
  }
}

TEST(KeyDecoderTest, UnfinishedSequenceWaitsForMore) {
  for (std::string bytes : {"ab\x1b", "ab\x1b[", "ab\x1b[1", "ab\x1b[["}) {
    SCOPED_TRACE(bytes);
    size_t used = 0;
    std::vector<BiosKey> keys = Decode(bytes, false, used);
    // The result is the index of the ESC, so the caller can keep the tail and retry it with more
    // bytes.
    EXPECT_EQ(used, 2u);
    EXPECT_EQ(keys.size(), 2u);
  }
}

TEST(KeyDecoderTest, CrLfSplitAcrossChunks) {
  KeyDecoderState state;
  std::vector<BiosKey> keys;
  DecodeTerminalKeys("x\r", false, state, keys);
  // The shared state remembers the CR, so this LF adds no second Enter: three keys, not four.
  DecodeTerminalKeys("\ny", false, state, keys);
  ASSERT_EQ(keys.size(), 3u);
  EXPECT_EQ(keys[1].Char, 0x0D);
  EXPECT_EQ(keys[2].Char, 'y');
}

TEST(KeyboardTest, ExtendedKeyReadsAsZeroThenScanCode) {
  KeyboardUseTestInput();
  EXPECT_FALSE(KeyPressed());
  KeyboardPushKey(0, 72);
  KeyboardPushKey('a', 0x1E);
  ASSERT_TRUE(KeyPressed());
  EXPECT_EQ(ReadKey(), 0);
  // The buffer still holds 'a', but the pending scan code alone would also count as a key.
  EXPECT_TRUE(KeyPressed());
  EXPECT_EQ(ReadKey(), 72);
  EXPECT_EQ(ReadKey(), 'a');
  EXPECT_FALSE(KeyPressed());
  // An empty buffer is not the end of input until KeyboardEndInput says so.
  EXPECT_FALSE(KeyboardAtEnd());
  KeyboardEndInput();
  EXPECT_TRUE(KeyboardAtEnd());
}

// Standard input replaced by a pipe for the length of a test.
class PipedStdin {
 public:
  explicit PipedStdin(const std::string& bytes) {
    saved_ = dup(STDIN_FILENO);
    int ends[2];
    EXPECT_EQ(pipe(ends), 0);
    // Nothing reads the pipe yet, so the bytes must fit its capacity or this write blocks.
    EXPECT_EQ(write(ends[1], bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
    // With the last write end closed, the reader sees end of file after the bytes.
    close(ends[1]);
    dup2(ends[0], STDIN_FILENO);
    close(ends[0]);
  }
  ~PipedStdin() {
    // Comes first so that the keyboard stops watching the descriptor while it is still the pipe.
    KeyboardUseTestInput();
    dup2(saved_, STDIN_FILENO);
    close(saved_);
  }

 private:
  int saved_ = -1;
};

TEST(KeyboardTest, PipeFeedsKeysUntilItsEnd) {
  PipedStdin input("ab\x1b" "1\x1b[Aq\x1b");
  // Only marks standard input as unopened; the first KeyPressed below opens the pipe.
  KeyboardReadStdin();
  // Extended keys take two reads each. The final ESC counts as a key because the pipe has ended
  // behind it.
  const int expected[] = {'a', 'b', 0, 120, 0, 72, 'q', 0x1B};
  for (int key : expected) {
    SCOPED_TRACE(key);
    ASSERT_TRUE(KeyPressed());
    EXPECT_EQ(ReadKey(), key);
  }
  EXPECT_FALSE(KeyPressed());
  EXPECT_TRUE(KeyboardAtEnd());
  EXPECT_EQ(ReadKey(), 0);  // no waiting once input has ended
}

}  // namespace

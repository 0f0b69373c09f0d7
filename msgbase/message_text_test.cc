// The text locations of both storage modes, the packed marker search with
// its early stop and rewind, and the per-message files.
#include "msgbase/message_text.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <vector>

#include "platform/dos/dos_test_fixture.h"
#include "session/door_session.h"

TEST(TextLocation, FileSlotAndMarker) {
  struct Case {
    uint16_t m;
    uint16_t file;
    uint8_t slot;
  } cases[] = {{1, 1, 0}, {10, 1, 9}, {11, 2, 0}, {20, 2, 9}, {12345, 1235, 4}, {65535, 6554, 4}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.m);
    EXPECT_EQ(TextFileNumber(c.m), c.file);
    EXPECT_EQ(TextSlot(c.m), c.slot);
    EXPECT_EQ(MessageMarker(c.m), std::string("\x18SOM") + static_cast<char>('0' + c.slot));
  }
  EXPECT_EQ(TextFileName("C:\\MSG", TextMode::Packed, 65535), "C:\\MSG\\GTMSGS\\06554.MES");
  EXPECT_EQ(TextFileName("C:\\MSG", TextMode::PerMessage, 12), "C:\\MSG\\GTMSGS\\00012.MSG");
}

namespace {

std::string Marker(char slot) { return std::string("\x18SOM") + slot + "\r\n"; }

class TextReaderTest : public DosDrivesTest {
 protected:
  TextReader Reader;

  void SetUp() override {
    DosDrivesTest::SetUp();
    ResetSessionRecords();
  }
  void TearDown() override {
    EndTextScan(Reader);
    DosDrivesTest::TearDown();
  }

  // The lines of message m, or {"<missing>"} when it is not found.
  std::vector<std::string> Text(uint16_t m) {
    if (!OpenText(Reader, m)) return {"<missing>"};
    std::vector<std::string> lines;
    std::string_view line;
    while (ReadTextLine(Reader, line)) lines.emplace_back(line);
    CloseText(Reader);
    return lines;
  }
};

using Lines = std::vector<std::string>;

}  // namespace

TEST_F(TextReaderTest, ConsecutiveMessagesShareOneOpenFile) {
  WriteHost("c/b/gtmsgs/00001.mes",
            Marker('0') + "one\r\n" + Marker('1') + "two a\r\ntwo b\r\n" + Marker('2') + Marker('3') + "four\r\n");
  StartTextScan(Reader, "C:\\B", TextMode::Packed);
  EXPECT_EQ(Text(1), Lines({"one"}));
  // The first text ended on the second marker, which is found again at once.
  EXPECT_EQ(Text(2), Lines({"two a", "two b"}));
  EXPECT_EQ(Text(3), Lines({}));
  EXPECT_EQ(Text(4), Lines({"four"}));
  EXPECT_EQ(Reader.TriedPath, "C:\\B\\GTMSGS\\00001.MES");
}

TEST_F(TextReaderTest, MissingMarkerStopsAtAHigherSlotAndRewinds) {
  // Slot 3 is missing where slot 4 follows; a stray slot-3 marker further on
  // is never reached because markers come in ascending order.
  WriteHost("c/b/gtmsgs/00001.mes",
            Marker('0') + "one\r\n" + Marker('4') + "five\r\n" + Marker('3') + "late\r\n");
  StartTextScan(Reader, "C:\\B", TextMode::Packed);
  EXPECT_EQ(Text(4), Lines({"<missing>"}));
  EXPECT_EQ(Reader.Marker, "\x18SOM3");
  // After the rewind the search starts from the top again.
  EXPECT_EQ(Text(1), Lines({"one"}));
  EXPECT_EQ(Text(5), Lines({"five"}));

  // A damaged marker whose slot character lies above 7Fh is a higher slot too.
  WriteHost("c/b/gtmsgs/00002.mes",
            Marker('0') + "eleven\r\n" + Marker('1') + "twelve\r\n" + Marker('\xE0') + "damaged\r\n" +
                Marker('3') + "late\r\n");
  EXPECT_EQ(Text(11), Lines({"eleven"}));
  EXPECT_EQ(Text(14), Lines({"<missing>"}));
}

TEST_F(TextReaderTest, MarkerMissingToTheEndAndMissingFiles) {
  WriteHost("c/b/gtmsgs/00001.mes", Marker('0') + "one\r\n" + Marker('1') + "two\r\n");
  WriteHost("c/b/gtmsgs/00003.mes", Marker('0') + "twenty-one\r\n");
  StartTextScan(Reader, "C:\\B", TextMode::Packed);
  EXPECT_EQ(Text(2), Lines({"two"}));
  EXPECT_EQ(Text(3), Lines({"<missing>"}));  // end of the file reached
  EXPECT_EQ(Text(1), Lines({"one"}));        // rewound
  EXPECT_EQ(Text(11), Lines({"<missing>"})); // file 00002 does not exist
  EXPECT_EQ(Reader.TriedPath, "C:\\B\\GTMSGS\\00002.MES");
  EXPECT_EQ(Text(12), Lines({"<missing>"}));
  EXPECT_EQ(Text(21), Lines({"twenty-one"}));
}

TEST_F(TextReaderTest, PackedFileWithoutMarkersAndLongLines) {
  std::string longLine(300, 'x');
  WriteHost("c/b/gtmsgs/00001.mes", "no markers here\r\n" + longLine + "\r\n");
  WriteHost("c/b/gtmsgs/00002.mes", Marker('0') + longLine + "\r\n" + std::string("a\0b", 3) + "\r\n");
  StartTextScan(Reader, "C:\\B", TextMode::Packed);
  EXPECT_EQ(Text(1), Lines({"<missing>"}));
  Lines eleven = Text(11);
  ASSERT_EQ(eleven.size(), 2u);
  EXPECT_EQ(eleven[0], std::string(255, 'x'));
  EXPECT_EQ(eleven[1], std::string("a\0b", 3));
}

TEST_F(TextReaderTest, PerMessageFiles) {
  WriteHost("c/b/gtmsgs/00007.msg", "seven\r\nlines\r\n");
  WriteHost("c/b/gtmsgs/00008.msg", "");
  StartTextScan(Reader, "C:\\B", TextMode::PerMessage);
  EXPECT_EQ(Text(7), Lines({"seven", "lines"}));
  EXPECT_FALSE(DosIsOpen(Reader.File));
  EXPECT_EQ(Text(8), Lines({}));
  EXPECT_EQ(Text(9), Lines({"<missing>"}));
  EXPECT_EQ(Reader.TriedPath, "C:\\B\\GTMSGS\\00009.MSG");
}

// A text that is there but cannot be read ends the door, in either mode: a
// packet without it would move the pointers past it. (/proc/self/mem opens
// for its own process, and its first bytes give an input/output error.)
TEST_F(TextReaderTest, ATextThatCannotBeReadIsFatal) {
  std::filesystem::create_directories(C + "/b/gtmsgs");
  std::filesystem::create_symlink("/proc/self/mem", C + "/b/gtmsgs/00001.mes");
  std::filesystem::create_symlink("/proc/self/mem", C + "/b/gtmsgs/00003.msg");
  for (TextMode mode : {TextMode::Packed, TextMode::PerMessage}) {
    ResetSessionRecords();  // a door that ended leaves its state behind
    StartTextScan(Reader, "C:\\B", mode);
    EXPECT_THROW(Text(mode == TextMode::Packed ? 1 : 3), DosProgramEnd);
  }
  std::string log = ReadHost("c/NORDA0.LOG");
  EXPECT_NE(log.find("i/o [100] file [C:\\B\\GTMSGS\\00001.MES]"), std::string::npos) << log;
  EXPECT_NE(log.find("i/o [100] file [C:\\B\\GTMSGS\\00003.MSG]"), std::string::npos) << log;
}

// Offline file requests over a small file base made with the host stand-in's
// own writers: a hash collision in FILES.IDX, a full index, the tag list.
#include "rep/file_request.h"

#include <gtest/gtest.h>

#include "platform/dos/dos_test_fixture.h"
#include "platform/video/video.h"
#include "session/door_session.h"
#include "session/leave_step.h"
#include "terminal/terminal.h"
#include "tools/gthost/hash_index.h"
#include "tools/gthost/host_records.h"
#include "tools/gthost/name_hash.h"

namespace {

// Name and tag of one file for WriteBase, which fills the other record fields with the same values
// for each file.
struct BaseFile {
  const char* Name;
  std::uint32_t Tag;
};

class FileRequestTest : public DosDrivesTest {
 protected:
  void SetUp() override {
    DosDrivesTest::SetUp();
    ResetSessionRecords();
    ResetTerminalState();
    VideoReset();
    Session.LocalMode = true;
    // No L among the options, since FileRequest refuses at once when it finds it; the refusal test
    // sets its own options.
    Session.DoorOptions = "OQ";
    Host.GtPath = "C:\\GT";
    // The file base lies in HomeDir and the tag list in GtPath, two different folders, so a path
    // built from the wrong one makes the tests fail.
    Host.HomeDir = "C:\\GT\\LINES";
    std::filesystem::create_directories(C + "/GT/LINES");
    // PAA.ZIP and ACQ.ZIP share one hash; PAA.ZIP takes the slot first.
    WriteBase({{"PAA.ZIP", 502}, {"ACQ.ZIP", 501}, {"PROGRAM.ZIP", 12345}}, 16);
  }

  void WriteBase(const std::vector<BaseFile>& files, std::size_t indexRecords) {
    // Record 0 stays zeroed and the files follow from record 1, in step with ++record below: in
    // the base SetUp writes, PAA.ZIP is record 1, ACQ.ZIP record 2 and PROGRAM.ZIP record 3.
    gthost::Bytes control(gthost::kFileRecordSize, 0);
    gthost::Bytes index = gthost::MakeEmptyIndex(indexRecords);
    unsigned record = 0;
    for (const BaseFile& f : files) {
      gthost::Bytes bytes = gthost::EncodeFile({f.Name, "C:\\GT\\FILES\\UTILS\\", f.Tag, 100});
      control.insert(control.end(), bytes.begin(), bytes.end());
      // A failed insert leaves WriteBase here, before either file is written.
      ASSERT_GE(gthost::InsertKey(index, gthost::HostNameHash(f.Name), ++record), 0);
    }
    WriteHost("c/GT/LINES/FILES.CTL", std::string(control.begin(), control.end()));
    WriteHost("c/GT/LINES/FILES.IDX", std::string(index.begin(), index.end()));
  }

  std::string TagList() { return ReadHost("c/GT/GT_TAG.LST"); }

  // The lines the requests printed, without colours (a caller without ANSI).
  static std::string Shown() {
    std::string text;
    for (int row = 0; row < 24; ++row) {
      std::string bytes = ScreenRowBytes(row);
      while (!bytes.empty() && bytes.back() == ' ') bytes.pop_back();
      // Blank rows are dropped and each other row ends in one newline, so a gap between printed
      // lines does not show in the result.
      if (!bytes.empty()) text += bytes + "\n";
    }
    return text;
  }
};

TEST_F(FileRequestTest, NamesAreFoundPastACollisionAndTaggedOnce) {
  // The first case depends on this collision: the search for ACQ.ZIP must read the record of
  // PAA.ZIP, see the other name and probe on.
  ASSERT_EQ(gthost::HostNameHash("ACQ.ZIP"), gthost::HostNameHash("PAA.ZIP"));
  // The cases share one tag list and must run in this order: each TagList holds what the earlier
  // requests added. The third repeats the first and adds nothing; the fourth keeps the blank after
  // "DL:" as part of the name and so finds no file.
  struct Case {
    std::string Subject;
    std::string Shown;
    std::string TagList;  // afterwards
  } cases[] = {
      {"DL:ACQ.ZIP", "Adding file [ACQ.ZIP] to tagged file list\n",
       "00000501 C:\\GT\\FILES\\UTILS\\ACQ.ZIP\r\n"},
      {"dl:paa.zip", "Adding file [PAA.ZIP] to tagged file list\n",
       "00000501 C:\\GT\\FILES\\UTILS\\ACQ.ZIP\r\n00000502 C:\\GT\\FILES\\UTILS\\PAA.ZIP\r\n"},
      {"DL:ACQ.ZIP", "Adding file [ACQ.ZIP] to tagged file list\nFile already on tagged file list\n",
       "00000501 C:\\GT\\FILES\\UTILS\\ACQ.ZIP\r\n00000502 C:\\GT\\FILES\\UTILS\\PAA.ZIP\r\n"},
      {"DL: PROGRAM.ZIP", "File [ PROGRAM.ZIP] not found in database\n",
       "00000501 C:\\GT\\FILES\\UTILS\\ACQ.ZIP\r\n00000502 C:\\GT\\FILES\\UTILS\\PAA.ZIP\r\n"},
      {"DL:PROGRAM.ZIP", "Adding file [PROGRAM.ZIP] to tagged file list\n",
       "00000501 C:\\GT\\FILES\\UTILS\\ACQ.ZIP\r\n00000502 C:\\GT\\FILES\\UTILS\\PAA.ZIP\r\n"
       "00012345 C:\\GT\\FILES\\UTILS\\PROGRAM.ZIP\r\n"},
  };
  // Without colour codes the shown text can be compared whole; the later tests keep the colours as
  // they are and search for a part of it.
  EmptyAnsiColours();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Subject);
    // A fresh screen for each case, so that Shown holds only the lines of this request.
    VideoReset();
    InitLocalScreen();
    FileRequest(c.Subject);
    EXPECT_EQ(Shown(), c.Shown);
    EXPECT_EQ(TagList(), c.TagList);
  }
}

TEST_F(FileRequestTest, ExistingTagListIsKeptAndAppendedTo) {
  WriteHost("c/GT/GT_TAG.LST", "00000042 C:\\GT\\FILES\\UTILS\\TOOLS.ZIP\r\n");
  FileRequest("DL:PROGRAM.ZIP");
  EXPECT_EQ(TagList(),
            "00000042 C:\\GT\\FILES\\UTILS\\TOOLS.ZIP\r\n00012345 C:\\GT\\FILES\\UTILS\\PROGRAM.ZIP\r\n");
}

TEST_F(FileRequestTest, AFullIndexWithoutTheNameEndsNotFound) {
  // Seven slots, every one taken: the search stops after visiting them all.
  std::vector<BaseFile> files;
  static const char* const Names[] = {"A1.ZIP", "A2.ZIP", "A3.ZIP", "A4.ZIP", "A5.ZIP", "A6.ZIP", "A7.ZIP"};
  for (const char* name : Names) files.push_back({name, 1});
  WriteBase(files, 8);
  // With no empty slot to stop at, FindFile can end only when NextProbe has no further slot to
  // give.
  FileRequest("DL:MISSING.ZIP");
  EXPECT_NE(Shown().find("File [MISSING.ZIP] not found in database"), std::string::npos) << Shown();
  // The file inserted last must still be found in the same full index.
  FileRequest("DL:A7.ZIP");
  EXPECT_NE(Shown().find("Adding file [A7.ZIP] to tagged file list"), std::string::npos) << Shown();
}

TEST_F(FileRequestTest, OptionLRefusesAndTouchesNothing) {
  Session.DoorOptions = "OQL";
  // Opening the missing index would end the door, as MissingFileBaseEndsTheDoor shows, so this
  // passes only if the refusal comes before the files are opened.
  EXPECT_EQ(DosDeleteFile("C:\\GT\\LINES\\FILES.IDX"), DosOk);  // not even opened
  FileRequest("DL:PROGRAM.ZIP");
  EXPECT_NE(Shown().find("The sysop has not authorized offline file downloading."), std::string::npos);
  EXPECT_FALSE(std::filesystem::exists(C + "/GT/GT_TAG.LST"));
}

TEST_F(FileRequestTest, MissingFileBaseEndsTheDoor) {
  EXPECT_EQ(DosDeleteFile("C:\\GT\\LINES\\FILES.IDX"), DosOk);
  bool ended = false;
  // The end of the door reaches the test as one of two exceptions, and either will do; a normal
  // return leaves ended false.
  try {
    FileRequest("DL:PROGRAM.ZIP");
  } catch (const DosProgramEnd&) {
    ended = true;
  } catch (const LeaveStepAborted&) {
    ended = true;
  }
  EXPECT_TRUE(ended);
  EXPECT_FALSE(std::filesystem::exists(C + "/GT/GT_TAG.LST"));
}

}  // namespace

// Files made whole: made only where missing (or too short to be one), never
// seen part-made, and one winner among programs making the same file at once.
#include <set>
#include <vector>

#include "platform/dos/dos_test_fixture.h"

namespace {

using DosWholeFilesTest = DosDrivesTest;

// The names in a host folder, temporary files included.
std::set<std::string> HostNames(const std::string& folder) {
  std::set<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) names.insert(entry.path().filename());
  return names;
}

TEST_F(DosWholeFilesTest, MakesOnlyWhatIsMissingOrTooShort) {
  struct Case {
    const char* Name;
    std::optional<std::string> Before;  // the host file c/gt/<HostName> before, or none
    const char* HostName;
    uint32_t MinimumSize;
    int Result;
    const char* After;                  // its bytes after
  };
  const std::vector<Case> cases = {
      {"missing", std::nullopt, "USER_MSG.IDX", 6, DosOk, "made"},
      {"there", "old bytes", "USER_MSG.IDX", 6, DosFileExists, "old bytes"},
      {"there in small letters", "old bytes", "user_msg.idx", 6, DosFileExists, "old bytes"},
      {"too short", "abc", "USER_MSG.IDX", 6, DosOk, "made"},
      {"just long enough", "abcdef", "USER_MSG.IDX", 6, DosFileExists, "abcdef"},
      {"empty, any file kept", "", "USER_MSG.IDX", 0, DosFileExists, ""},
      {"empty, an empty file counts as missing", "", "user_msg.idx", 1, DosOk, "made"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    std::filesystem::remove_all(C + "/gt");
    MakeHostDir("c/gt");
    if (c.Before) WriteHost(std::string("c/gt/") + c.HostName, *c.Before);
    EXPECT_EQ(DosMakeWholeFile("C:\\GT\\USER_MSG.IDX", "made", c.MinimumSize), c.Result);
    EXPECT_EQ(ReadHost(std::string("c/gt/") + c.HostName), c.After);
    EXPECT_EQ(HostNames(C + "/gt"), std::set<std::string>{c.HostName}) << "one file, no temporary left";
  }
}

TEST_F(DosWholeFilesTest, RefusesWhatCannotBeMade) {
  MakeHostDir("c/gt/FOLDER");
  const std::vector<std::pair<const char*, int>> refused = {
      {"C:\\GT\\FOLDER", DosAccessDenied},
      {"C:\\NOPE\\USER_MSG.IDX", DosPathNotFound},
      {"C:\\GT\\*.IDX", DosPathNotFound},
      {"Q:\\USER_MSG.IDX", DosInvalidDrive},
  };
  for (const auto& [path, error] : refused) {
    SCOPED_TRACE(path);
    EXPECT_EQ(DosMakeWholeFile(path, "bytes", 6), error);
  }
  EXPECT_EQ(HostNames(C + "/gt"), std::set<std::string>{"FOLDER"});
  DosFailFileOperation(1, DosDiskWriteError);
  EXPECT_EQ(DosMakeWholeFile("C:\\GT\\NEW.CTL", "bytes", 0), DosDiskWriteError);
  EXPECT_EQ(HostNames(C + "/gt"), std::set<std::string>{"FOLDER"});
}

// Eight programs make one file at once, round after round, each with bytes
// of its own, from missing and from a file too short to be one: exactly one
// makes it, and every one of them then reads one whole file.
TEST_F(DosWholeFilesTest, OfProgramsMakingOneFileAtOnceOneWinsAndAllReadItWhole) {
  constexpr int Programs = 8;
  constexpr int Rounds = 20;
  constexpr size_t Size = 504 * 6;
  enum Outcome { Made = 0, Found = 1, Failed = 2, NotWhole = 3 };
  for (int round = 0; round < Rounds; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    std::filesystem::remove_all(C + "/gt");
    MakeHostDir("c/gt");
    if (round % 2 == 1) WriteHost("c/gt/USER_MSG.IDX", "");  // left by a program killed while making it
    std::vector<int> outcomes(4, 0);
    for (int code : RunAtOnce(Programs, [&](int program) {
           std::string bytes(Size, static_cast<char>('a' + program));
           int result = DosMakeWholeFile("C:\\GT\\USER_MSG.IDX", bytes, 6);
           std::string seen = ReadHost("c/gt/USER_MSG.IDX");
           bool whole = seen.size() == Size && seen == std::string(Size, seen[0]);
           return !whole ? NotWhole : result == DosOk ? Made : result == DosFileExists ? Found : Failed;
         })) {
      ASSERT_TRUE(code >= 0 && code < 4) << code;
      ++outcomes[code];
    }
    EXPECT_EQ(outcomes[Made], 1);
    EXPECT_EQ(outcomes[Found], Programs - 1);
    EXPECT_EQ(HostNames(C + "/gt"), std::set<std::string>{"USER_MSG.IDX"});
  }
}

}  // namespace

// DOS wildcards, 8.3 names and the directory search over host folders.
#include <sys/time.h>

#include <algorithm>
#include <vector>

#include "platform/dos/dos_test_fixture.h"

namespace {

using DosSearchTest = DosDrivesTest;

TEST(DosNames, MatchesWildcardsAsDosDoes) {
  struct Case {
    const char* pattern;
    const char* name;
    bool matches;
  } cases[] = {
      {"*.*", "GT.CNF", true},
      {"*.*", "7", true},
      {"*.", "7", true},
      {"*.", "BLT-0", true},
      {"*.", "GT.CNF", false},
      {"*", "NEWS", true},
      {"*", "NEWS.TXT", false},
      {"*.NDX", "000.NDX", true},
      {"*.ndx", "Personal.Ndx", true},
      {"*.NDX", "MESSAGES.DAT", false},
      {"BLT*.*", "BLT-0.1", true},
      {"BLT*.*", "BL.1", false},
      {"MYBBS.QW?", "MYBBS.QWK", true},
      {"MYBBS.QW?", "MYBBS.QW", true},   // "?" also matches the padding
      {"MYBBS.QW?", "MYBBS.QWKK", false},
      {"?????", "ABC", true},
      {"??", "ABC", false},
      {"A*B.TXT", "AXYZ.TXT", true},     // what follows "*" is not looked at
      {"NORDA.CTL", "norda.ctl", true},
      {"NORDA.CTL", "NORDA.CT", false},
  };
  for (const Case& c : cases) {
    // The cases share one expectation, so the trace tells which pair failed.
    SCOPED_TRACE(std::string(c.pattern) + " " + c.name);
    EXPECT_EQ(DosNameMatches(c.pattern, c.name), c.matches);
  }
}

TEST(DosNames, KnowsValidShortNames) {
  for (const char* good : {"GT.CNF", "7", "BLT-0", "user_msg.ctl", "ABCDEFGH.IJK", "A!#$%&'.()~"}) {
    SCOPED_TRACE(good);
    EXPECT_TRUE(DosIsValidName(good));
  }
  // "A.B.C" splits at its first dot, and the extension "B.C" is short enough at three characters;
  // it fails because a dot is no name character.
  for (const char* bad : {"", ".", "..", ".hidden", "ABCDEFGHI", "A.BCDE", "A.B.C", "NAME.",
                          "two words", "a+b", "caf\xc3\xa9"}) {
    SCOPED_TRACE(bad);
    EXPECT_FALSE(DosIsValidName(bad));
  }
}

// Gives the names found, sorted. The search runs in host-name order, where "B.NDX" precedes
// "a.ndx", but reports upper-cased names, hence the sort. An error ends the loop just as the last
// match does, so a failed search gives an empty list too.
std::vector<std::string> FindAll(const std::string& pattern, uint8_t attributes) {
  std::vector<std::string> names;
  DosSearch search;
  for (int error = DosFindFirst(pattern, attributes, search); error == DosOk;
       error = DosFindNext(search)) {
    names.push_back(search.Name);
  }
  std::sort(names.begin(), names.end());
  return names;
}

TEST_F(DosSearchTest, FindsWhatThePatternAndAttributesSelect) {
  // The last three are not 8.3 names and must stay out of every result below.
  for (const char* name : {"MESSAGES.DAT", "a.ndx", "B.NDX", "7", "12", "noext",
                           "Long File Name.txt", ".hidden", "toolong.text"}) {
    WriteHost(std::string("c/work/") + name, "x");
  }
  MakeHostDir("c/work/sub");
  using Names = std::vector<std::string>;
  EXPECT_EQ(FindAll("C:\\WORK\\*.NDX", DosAttrArchive), (Names{"A.NDX", "B.NDX"}));
  EXPECT_EQ(FindAll("C:\\WORK\\*.", DosAttrArchive), (Names{"12", "7", "NOEXT"}));
  EXPECT_EQ(FindAll("C:\\WORK\\*.", DosAttrArchive | DosAttrDirectory),
            (Names{"12", "7", "NOEXT", "SUB"}));
  // Attributes of 0 still give the regular files; only folders have to be asked for.
  EXPECT_EQ(FindAll("c:/work/*.*", 0), (Names{"12", "7", "A.NDX", "B.NDX", "MESSAGES.DAT", "NOEXT"}));
  // The next two patterns name no folder, so they depend on this change of directory.
  EXPECT_EQ(DosChangeDir("C:\\WORK"), DosOk);
  EXPECT_EQ(FindAll("messages.dat", DosAttrAnyFile), (Names{"MESSAGES.DAT"}));
  EXPECT_EQ(FindAll("C:*.DAT", DosAttrAnyFile), (Names{"MESSAGES.DAT"}));

  DosSearch search;
  EXPECT_EQ(DosFindFirst("C:\\WORK\\*.QWK", DosAttrArchive, search), DosNoMoreFiles);
  EXPECT_EQ(DosFindFirst("C:\\NOPE\\*.*", DosAttrArchive, search), DosPathNotFound);
  EXPECT_EQ(DosFindFirst("Q:\\*.*", DosAttrArchive, search), DosInvalidDrive);
  // The folder has files, but asking for the volume label alone ends the search before it is
  // listed.
  EXPECT_EQ(DosFindFirst("C:\\WORK\\*.*", DosAttrVolume, search), DosNoMoreFiles);
}

TEST_F(DosSearchTest, GivesSizeTimeStampAndAttributes) {
  WriteHost("c/bull/3", std::string(700, 'b'));
  MakeHostDir("c/bull/old");
  struct tm local = {};
  // tm counts years from 1900 and months from 0, so 99 and 11 stand for December 1999.
  local.tm_year = 99;
  local.tm_mon = 11;
  local.tm_mday = 31;
  local.tm_hour = 23;
  local.tm_min = 59;
  // An even second, since DOS time stamps hold seconds in steps of two.
  local.tm_sec = 58;
  local.tm_isdst = -1;
  struct timeval times[2] = {{mktime(&local), 0}, {mktime(&local), 0}};
  ASSERT_EQ(utimes((C + "/bull/3").c_str(), times), 0);
  EXPECT_EQ(DosSetAttributes("C:\\BULL\\3", DosAttrReadOnly), DosOk);

  DosSearch search;
  ASSERT_EQ(DosFindFirst("C:\\BULL\\*.*", DosAttrDirectory | DosAttrArchive, search), DosOk);
  EXPECT_EQ(search.Name, "3");
  EXPECT_EQ(search.Size, 700u);
  DosDateTime stamp = DosUnpackTime(search.Time);
  EXPECT_EQ(stamp.Year, 1999);
  EXPECT_EQ(stamp.Month, 12);
  EXPECT_EQ(stamp.Day, 31);
  EXPECT_EQ(stamp.Hour, 23);
  EXPECT_EQ(stamp.Minute, 59);
  EXPECT_EQ(stamp.Second, 58);
  EXPECT_EQ(search.Attributes, DosAttrArchive | DosAttrReadOnly);
  // "3" sorts before "old" on the host, so the folder comes second.
  ASSERT_EQ(DosFindNext(search), DosOk);
  EXPECT_EQ(search.Name, "OLD");
  EXPECT_EQ(search.Attributes, DosAttrDirectory);
  EXPECT_EQ(DosFindNext(search), DosNoMoreFiles);
  // Asking again after the end gives the same answer, as no names are left pending.
  EXPECT_EQ(DosFindNext(search), DosNoMoreFiles);
}

}  // namespace

// Damaged host and door files in a short session: for each file a table of
// damages (cut, partial records, flipped fields, random bytes, odd line ends,
// NUL bytes), each with the fatal text it must end with or none when the door
// must start and leave by Goodbye (after listing every conference when the
// file is a board's or configures the boards). The door always ends by
// itself, and a session that failed leaves every host file as it was.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <map>
#include <random>

#include "tests/program_runner.h"

namespace fs = std::filesystem;

namespace {

const std::vector<std::string> LocalJohn = {"-", "C:", "XXL-JOHN", "DOE", "X"};
const std::vector<std::string> DropFileRun = {"-", "C:"};

// A caller new to the door first sees the "$newuser" help, which eats
// keys typed ahead; a damaged NORDA.CTL can make JOHN DOE new again.
const std::string Keys = std::string(30, 'x') + "\r" + "G\r";
// A board is read when first used: the Select list reads every one, as a
// download's scan does.
const std::string ListingKeys = std::string(30, 'x') + "\r" + "S\r\rQ\rG\r";

const std::string& KeysFor(const std::string& file) {
  bool boards = file.rfind("GT/MSG/", 0) == 0 || file == "GT/NORDA.CNF";
  return boards ? ListingKeys : Keys;
}

constexpr uint16_t JohnHash = 31371;  // NameHash("JOHN DOE")

using Damage = std::function<std::string(std::string)>;

struct DamageCase {
  const char* File;        // below the sample root
  const char* Name;
  Damage Apply;
  std::string FatalText;   // the text after "fatal error: ", or "" when start-up succeeds
  std::function<void(const SampleHost&)> Then = nullptr;  // a further check of the outcome
  size_t MadeAnew = 0;     // a file too short to be one is made anew: its size then, all zeros; 0 when kept
};

// ---------------------------------------------------------------- damages

Damage CutTo(size_t size) {
  return [size](std::string bytes) { return bytes.substr(0, std::min(size, bytes.size())); };
}
Damage Half() {
  return [](std::string bytes) { return bytes.substr(0, bytes.size() / 2); };
}
Damage LastByteCut() {
  return [](std::string bytes) { return bytes.substr(0, bytes.size() - 1); };
}
// Ends the file right after the first occurrence of `text`.
Damage CutAfter(const std::string& text) {
  return [text](std::string bytes) {
    const size_t at = bytes.find(text);
    EXPECT_NE(at, std::string::npos) << text;
    return at == std::string::npos ? bytes : bytes.substr(0, at + text.size());
  };
}
// Ends the file in the middle of record n.
Damage CutInRecord(size_t recordSize, size_t n) { return CutTo(n * recordSize + recordSize / 2); }

Damage RandomBytes(uint32_t seed) {
  return [seed](std::string bytes) {
    std::mt19937 random(seed);
    for (char& ch : bytes) ch = static_cast<char>(random() & 0xFF);
    return bytes;
  };
}

void PutWord(std::string& bytes, size_t at, uint16_t value) {
  bytes[at] = static_cast<char>(value & 0xFF);
  bytes[at + 1] = static_cast<char>(value >> 8);
}
uint16_t WordAt(const std::string& bytes, size_t at) {
  return static_cast<uint16_t>(static_cast<uint8_t>(bytes[at]) | static_cast<uint8_t>(bytes[at + 1]) << 8);
}

// Offset of the first record whose hash field (at hashOffset) is JOHN DOE's.
size_t JohnsRecord(const std::string& bytes, size_t recordSize, size_t hashOffset) {
  for (size_t at = recordSize; at + recordSize <= bytes.size(); at += recordSize) {
    if (WordAt(bytes, at + hashOffset) == JohnHash) return at;
  }
  ADD_FAILURE() << "no record of JOHN DOE";
  return 0;
}

// Index files: JOHN DOE's slot names another data record.
Damage SlotPointsTo(uint16_t recordNo) {
  return [recordNo](std::string bytes) {
    PutWord(bytes, JohnsRecord(bytes, 6, 2) + 4, recordNo);
    return bytes;
  };
}
// Index files: every slot after the header gets the field value.
Damage EverySlot(size_t offset, uint16_t value) {
  return [offset, value](std::string bytes) {
    for (size_t at = 6; at + 6 <= bytes.size(); at += 6) {
      if (offset == 1) bytes[at + 1] = static_cast<char>(value);
      else PutWord(bytes, at + offset, value);
    }
    return bytes;
  };
}
// More records than 16-bit record numbers reach; JOHN DOE's slot kept.
Damage GrownTo(size_t records, size_t recordSize) {
  return [=](std::string bytes) {
    bytes.resize(records * recordSize, '\0');
    return bytes;
  };
}
Damage BytesAt(size_t at, std::string replacement) {
  return [=](std::string bytes) { return bytes.replace(at, replacement.size(), replacement); };
}
// USER_MSG.CTL: JOHN DOE's record carries another name hash.
Damage MemberHash(uint16_t hash) {
  return [hash](std::string bytes) {
    PutWord(bytes, JohnsRecord(bytes, 16, 9) + 9, hash);
    return bytes;
  };
}

// Text files: each line goes through edit; line ends are CR LF again after.
Damage EachLine(std::function<std::string(std::string)> edit) {
  return [edit](std::string bytes) {
    std::string out, line;
    for (char ch : bytes) {
      if (ch == '\n') {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        out += edit(line) + "\r\n";
        line.clear();
      } else {
        line += ch;
      }
    }
    return out + line;
  };
}
Damage LineEnds(const std::string& end) {
  return [end](std::string bytes) {
    std::string out;
    for (size_t at = 0; at < bytes.size(); ++at) {
      if (bytes.compare(at, 2, "\r\n") == 0) {
        out += end;
        ++at;
      } else {
        out += bytes[at];
      }
    }
    return out;
  };
}
Damage LongLines() { return EachLine([](std::string line) { return line + std::string(1000, 'X'); }); }
Damage HugeFirstLine() {
  return [](std::string bytes) { return std::string(100000, 'L') + "\r\n" + bytes; };
}
Damage BlanksToNul() {
  return EachLine([](std::string line) {
    for (char& ch : line) ch = ch == ' ' ? '\0' : ch;
    return line;
  });
}
// The line that starts with key is replaced by line.
Damage TextLine(const std::string& key, const std::string& line) {
  return EachLine([=](std::string old) { return old.rfind(key, 0) == 0 ? line : old; });
}

// The partial record was not a record: the caller, new again, was written
// in its place as record 1.
void CallerRecordIsRecordOne(const SampleHost& host) {
  std::string settings = ReadHostFile(SamplePath(host, "GT/LINES/NORDA.CTL"));
  ASSERT_EQ(settings.size(), 2u * 220);
  EXPECT_EQ(settings.substr(220 + 1, 9), "\x08JOHN DOE");
}

std::vector<DamageCase> DamageTable() {
  const std::string nul(1, '\0');
  return {
      // GT.CNF: text, read line by line.
      {"GT/GT.CNF", "empty", CutTo(0), "i/o [2] file [C:\\GT\\USER.CTL]"},
      {"GT/GT.CNF", "half", Half(), "main message base [] not specified as conf"},
      {"GT/GT.CNF", "last byte cut", LastByteCut(), ""},
      {"GT/GT.CNF", "random bytes", RandomBytes(1), "i/o [2] file [C:\\GT\\USER.CTL]"},
      {"GT/GT.CNF", "1000 characters more on each line", LongLines(), "i/o [3] file [C:\\GT\\LINESXXXX"},
      {"GT/GT.CNF", "a 100000-character first line", HugeFirstLine(), ""},
      {"GT/GT.CNF", "lone LF line ends", LineEnds("\n"), ""},
      {"GT/GT.CNF", "lone CR line ends", LineEnds("\r"), ""},
      {"GT/GT.CNF", "no line ends", LineEnds(""), "i/o [2] file [C:\\GT\\USER.CTL]"},
      {"GT/GT.CNF", "NUL bytes for blanks", BlanksToNul(), ""},
      {"GT/GT.CNF", "NUL inside the LR folder", TextLine("LR ", "LR C:\\GT\\LINES" + nul + "X"),
       "i/o [3] file [C:\\GT\\LINES" + nul + "X\\PID_FILE.BBS]"},
      {"GT/GT.CNF", "node beyond PID_FILE.BBS", TextLine("LN ", "LN 200"),
       "i/o [100] file [C:\\GT\\LINES\\PID_FILE.BBS]"},
      {"GT/GT.CNF", "LR folder missing", TextLine("LR ", "LR C:\\NOWHERE"),
       "i/o [3] file [C:\\NOWHERE\\PID_FILE.BBS]"},
      {"GT/GT.CNF", "LO folder missing", TextLine("LO ", "LO C:\\NOWHERE"), "i/o [3] file [C:\\NOWHERE\\NORDA1.LOG]"},

      // GTUSER.BBS: the drop file of a two-parameter run.
      {"GT/GTUSER.BBS", "empty", CutTo(0), "eof [C:\\GT\\GTUSER.BBS]"},
      {"GT/GTUSER.BBS", "half", Half(), ""},
      {"GT/GTUSER.BBS", "last byte cut", LastByteCut(), ""},
      {"GT/GTUSER.BBS", "random bytes", RandomBytes(2), "cannot open com1 at 0 (error "},
      {"GT/GTUSER.BBS", "1000 characters more", LongLines(), ""},
      // One word: no speed word, so not a local caller.
      {"GT/GTUSER.BBS", "a 100000-character first line", HugeFirstLine(), "cannot open com1 at 0 (error "},
      {"GT/GTUSER.BBS", "lone CR line end", LineEnds("\r"), ""},
      {"GT/GTUSER.BBS", "no line end", LineEnds(""), ""},
      {"GT/GTUSER.BBS", "NUL bytes for blanks", BlanksToNul(), "cannot open com1 at 0 (error "},
      {"GT/GTUSER.BBS", "an empty first line", [](std::string bytes) { return "\r\n" + bytes; },
       "cannot open com1 at 0 (error "},
      {"GT/GTUSER.BBS", "numbers out of range",
       TextLine("1 ", "1 JOHN DOE ZZ LOCAL ANSI 1 99999999999 -70000 99:99"), ""},
      {"GT/GTUSER.BBS", "remote speed 0", TextLine("1 ", "1 JOHN DOE ZZ 0 ANSI 1 60 90 9:05"),
       "cannot open com1 at 0 (error "},

      // NORDA.CNF: text, the conference lines in fixed columns.
      {"GT/NORDA.CNF", "empty", CutTo(0), "main message base [C:\\GT\\MSG\\MAIN] not specified as conf"},
      // The last line is cut inside its conference number.
      {"GT/NORDA.CNF", "half", Half(), "not proper format [01]"},
      {"GT/NORDA.CNF", "last line cut inside its folder", CutAfter("| BIG        | C:"), "i/o [2] file [C:\\MESSAGE.CTL]"},
      {"GT/NORDA.CNF", "last byte cut", LastByteCut(), ""},
      {"GT/NORDA.CNF", "random bytes", RandomBytes(3), "not proper format ["},
      // The empty line turns into a conference line.
      {"GT/NORDA.CNF", "1000 characters more on each line", LongLines(), "not proper format [XXXX"},
      {"GT/NORDA.CNF", "a 100000-character first line", HugeFirstLine(), "not proper format [LLLL"},
      {"GT/NORDA.CNF", "lone LF line ends", LineEnds("\n"), ""},
      {"GT/NORDA.CNF", "lone CR line ends", LineEnds("\r"), ""},
      {"GT/NORDA.CNF", "no line ends", LineEnds(""), "main message base ["},
      {"GT/NORDA.CNF", "NUL bytes for blanks", BlanksToNul(), ""},
      {"GT/NORDA.CNF", "a board folder that is missing",
       TextLine("002 ", "002 | E | LOCALMAIL  | C:\\GT\\MSG\\NOWHERE"),
       "i/o [3] file [C:\\GT\\MSG\\NOWHERE\\MESSAGE.CTL]"},

      // NORDA.CTL, 220-byte records: the header and JOHN DOE's record.
      // Empty, as a door of old killed while making it left it: made anew.
      {"GT/LINES/NORDA.CTL", "empty", CutTo(0), "", CallerRecordIsRecordOne},
      {"GT/LINES/NORDA.CTL", "header cut", CutTo(100), "i/o [100] file [C:\\GT\\LINES\\NORDA.CTL]"},
      {"GT/LINES/NORDA.CTL", "half: the header only", Half(), ""},
      {"GT/LINES/NORDA.CTL", "last byte cut", LastByteCut(), "", CallerRecordIsRecordOne},
      {"GT/LINES/NORDA.CTL", "cut in the caller's record", CutInRecord(220, 1), "", CallerRecordIsRecordOne},
      {"GT/LINES/NORDA.CTL", "header revision4", BytesAt(2, "revision4"),
       "norda.ctl found [revision4] expected [revision5]"},
      {"GT/LINES/NORDA.CTL", "header length 255", BytesAt(1, "\xFF"), "norda.ctl found [revision5"},
      {"GT/LINES/NORDA.CTL", "caller's name length 200", BytesAt(221, "\xC8"), ""},
      {"GT/LINES/NORDA.CTL", "random bytes", RandomBytes(4), "norda.ctl found ["},

      // USER.CTL, 176-byte records; JOHN DOE is record 2.
      {"GT/LINES/USER.CTL", "empty", CutTo(0), "i/o [100] file [C:\\GT\\LINES\\USER.CTL]"},
      {"GT/LINES/USER.CTL", "half", Half(), ""},
      {"GT/LINES/USER.CTL", "last byte cut", LastByteCut(), ""},
      {"GT/LINES/USER.CTL", "cut in the caller's record", CutInRecord(176, 2),
       "i/o [100] file [C:\\GT\\LINES\\USER.CTL]"},
      {"GT/LINES/USER.CTL", "another name in the caller's record", BytesAt(2 * 176 + 1, "JOHN DOF"),
       "cannot find hash code [31371] in user.ctl"},
      {"GT/LINES/USER.CTL", "level character C1h", BytesAt(2 * 176 + 134, "\xC1"), ""},
      {"GT/LINES/USER.CTL", "random bytes", RandomBytes(5), "cannot find hash code [31371] in user.ctl"},

      // USER.IDX, 6-byte slots, 128 records.
      {"GT/LINES/USER.IDX", "empty", CutTo(0), "cannot find hash code [31371] in user.ctl"},
      {"GT/LINES/USER.IDX", "header only", CutTo(6), "cannot find hash code [31371] in user.ctl"},
      {"GT/LINES/USER.IDX", "half", Half(), "cannot find hash code [31371] in user.ctl"},
      // 127 whole records: another probe sequence, which misses the caller.
      {"GT/LINES/USER.IDX", "last byte cut", LastByteCut(), "cannot find hash code [31371] in user.ctl"},
      {"GT/LINES/USER.IDX", "cut in a record", CutInRecord(6, 64), "cannot find hash code [31371] in user.ctl"},
      {"GT/LINES/USER.IDX", "slot points past USER.CTL", SlotPointsTo(9999),
       "i/o [100] file [C:\\GT\\LINES\\USER.CTL]"},
      {"GT/LINES/USER.IDX", "slot points to record 65535", SlotPointsTo(65535),
       "i/o [100] file [C:\\GT\\LINES\\USER.CTL]"},
      {"GT/LINES/USER.IDX", "slot points to another user", SlotPointsTo(6),
       "cannot find hash code [31371] in user.ctl"},
      {"GT/LINES/USER.IDX", "no empty slot", EverySlot(2, 1), "cannot find hash code [31371] in user.ctl"},
      {"GT/LINES/USER.IDX", "every pass byte set", EverySlot(1, 1), ""},
      {"GT/LINES/USER.IDX", "65537 records", GrownTo(65537, 6), "cannot find hash code [31371] in user.ctl"},
      {"GT/LINES/USER.IDX", "random bytes", RandomBytes(6), "cannot find hash code [31371] in user.ctl"},

      // PID_FILE.BBS, 384-byte records; this node is 1.
      {"GT/LINES/PID_FILE.BBS", "empty", CutTo(0), "i/o [100] file [C:\\GT\\LINES\\PID_FILE.BBS]"},
      {"GT/LINES/PID_FILE.BBS", "half", Half(), ""},
      {"GT/LINES/PID_FILE.BBS", "last byte cut", LastByteCut(), ""},
      {"GT/LINES/PID_FILE.BBS", "cut in the node's record", CutInRecord(384, 1),
       "i/o [100] file [C:\\GT\\LINES\\PID_FILE.BBS]"},
      {"GT/LINES/PID_FILE.BBS", "random bytes", RandomBytes(7), ""},

      // MESSAGE.CTL of the main board, 128-byte records.
      {"GT/MSG/MAIN/MESSAGE.CTL", "empty", CutTo(0), "i/o [100] file [C:\\GT\\MSG\\MAIN\\MESSAGE.CTL]"},
      {"GT/MSG/MAIN/MESSAGE.CTL", "cut in the control record", CutTo(64),
       "i/o [100] file [C:\\GT\\MSG\\MAIN\\MESSAGE.CTL]"},
      {"GT/MSG/MAIN/MESSAGE.CTL", "half", Half(), ""},
      {"GT/MSG/MAIN/MESSAGE.CTL", "last byte cut", LastByteCut(), ""},
      {"GT/MSG/MAIN/MESSAGE.CTL", "base number 65535", BytesAt(1, "\xFF\xFF"), ""},
      {"GT/MSG/MAIN/MESSAGE.CTL", "random bytes", RandomBytes(8), ""},

      // USER_MSG.IDX of the main board, 504 records.
      // Too short for its header: made anew, as if missing.
      {"GT/MSG/MAIN/USER_MSG.IDX", "empty", CutTo(0), "", nullptr, 504 * 6},
      {"GT/MSG/MAIN/USER_MSG.IDX", "cut in the header", CutTo(5), "", nullptr, 504 * 6},
      {"GT/MSG/MAIN/USER_MSG.IDX", "half", Half(), ""},
      {"GT/MSG/MAIN/USER_MSG.IDX", "last byte cut", LastByteCut(), ""},
      {"GT/MSG/MAIN/USER_MSG.IDX", "cut in the caller's slot", CutInRecord(6, 186), ""},
      {"GT/MSG/MAIN/USER_MSG.IDX", "slot points past USER_MSG.CTL", SlotPointsTo(9999),
       "i/o [100] user_msg.idx points to record [9999] in user_msg.ctl"},
      {"GT/MSG/MAIN/USER_MSG.IDX", "slot points to the header", SlotPointsTo(0),
       "USER_MSG.IDX record mixmatch (0) in (0) MAIN"},
      {"GT/MSG/MAIN/USER_MSG.IDX", "every pass byte set", EverySlot(1, 1), ""},
      {"GT/MSG/MAIN/USER_MSG.IDX", "no empty slot", EverySlot(2, 1), ""},
      {"GT/MSG/MAIN/USER_MSG.IDX", "65537 records", GrownTo(65537, 6), ""},
      {"GT/MSG/MAIN/USER_MSG.IDX", "random bytes", RandomBytes(9), ""},

      // USER_MSG.CTL of the main board, 16-byte records; JOHN DOE's is 2.
      // Made anew with its header, but the caller's record is still gone.
      {"GT/MSG/MAIN/USER_MSG.CTL", "empty", CutTo(0),
       "i/o [100] user_msg.idx points to record [2] in user_msg.ctl", nullptr, 16},
      {"GT/MSG/MAIN/USER_MSG.CTL", "half", Half(), ""},
      {"GT/MSG/MAIN/USER_MSG.CTL", "last byte cut", LastByteCut(), ""},
      {"GT/MSG/MAIN/USER_MSG.CTL", "cut in the caller's record", CutInRecord(16, 2),
       "i/o [100] user_msg.idx points to record [2] in user_msg.ctl"},
      {"GT/MSG/MAIN/USER_MSG.CTL", "another hash in the caller's record", MemberHash(12345),
       "USER_MSG.IDX record mixmatch (12345) in (0) MAIN"},
      {"GT/MSG/MAIN/USER_MSG.CTL", "random bytes", RandomBytes(10), "USER_MSG.IDX record mixmatch ("},
  };
}

// ---------------------------------------------------------------- hosts

// Files the door may write even when its start-up fails: its log, the
// host's GT.LOG, its own NORDA.CTL, and board user files it creates.
bool MayChange(const fs::path& path) {
  std::string name = path.filename().string();
  bool ownLog = name.rfind("NORDA", 0) == 0 && path.extension() == ".LOG";
  return ownLog || name == "GT.LOG" || name == "NORDA.CTL" || name == "screen.txt";
}
bool MayBeCreated(const fs::path& path) {
  std::string name = path.filename().string();
  return MayChange(path) || name == "USER_MSG.IDX" || name == "USER_MSG.CTL";
}

size_t LogoffLines(const std::string& root) {
  size_t count = 0;
  for (const auto& entry : fs::recursive_directory_iterator(root)) {
    if (entry.path().filename() != "GT.LOG") continue;
    std::string log = ReadHostFile(entry.path().string());
    for (size_t at = log.find("LOGOFF VIA NORDA"); at != std::string::npos; at = log.find("LOGOFF VIA NORDA", at + 1))
      ++count;
  }
  return count;
}

// The sample after one good call, so NORDA.CTL and every board's user
// files exist and JOHN DOE is not new; made once per test program.
const SampleHost& CalledSample() {
  static SampleHost host = [] {
    SampleHost made = MakeSampleHost();
    DoorRun first = RunDoor(made, LocalJohn, Keys);
    if (first.Result.ExitCode != 0) ADD_FAILURE() << "the good call failed:\n" << first.Screen;
    return made;
  }();
  return host;
}

void ExpectFilesKept(const Snapshot& before, const Snapshot& after, bool failed, const std::string& damaged,
                     bool damagedMadeAnew) {
  for (const auto& [path, bytes] : after) {
    auto old = before.find(path);
    bool keptByRule = !MayChange(path) || (failed && path == damaged);
    if (path == damaged && damagedMadeAnew) continue;
    if (old == before.end()) {
      EXPECT_TRUE(MayBeCreated(path)) << "created: " << path;
    } else if (keptByRule) {
      EXPECT_TRUE(old->second == bytes) << "changed: " << path;
    }
  }
  for (const auto& [path, bytes] : before) {
    EXPECT_TRUE(after.count(path) || MayChange(path)) << "deleted: " << path;
  }
}

void RunDamage(const DamageCase& damage) {
  SampleHost host = CopyOfHost(CalledSample(), "damaged");
  std::string path = SamplePath(host, damage.File);
  std::string relative = fs::relative(path, host.Root).string();
  WriteHostFile(path, damage.Apply(ReadHostFile(path)));
  Snapshot before = TakeSnapshot(host.Root);
  size_t logoffsBefore = LogoffLines(host.Root);
  bool dropFile = std::string(damage.File) == "GT/GTUSER.BBS";

  DoorRun run = RunDoor(host, dropFile ? DropFileRun : LocalJohn, KeysFor(damage.File));

  size_t fatalAt = run.Screen.find("fatal error: ");
  bool failed = fatalAt != std::string::npos;
  EXPECT_FALSE(run.Result.TimedOut);
  EXPECT_EQ(failed, !damage.FatalText.empty()) << run.Screen;
  EXPECT_EQ(run.Result.ExitCode, 0) << run.Result.Output;
  for (const char* report : {"Sanitizer", "runtime error", "terminate called"})
    EXPECT_EQ(run.Result.Output.find(report), std::string::npos) << run.Result.Output;
  if (failed) {
    size_t rowStart = run.Screen.rfind('\n', fatalAt);
    rowStart = rowStart == std::string::npos ? 0 : rowStart + 1;
    EXPECT_EQ(fatalAt, rowStart + 2) << "the fatal text starts its own row\n" << run.Screen;
  } else {
    EXPECT_EQ(LogoffLines(host.Root), logoffsBefore + 1) << "neither fatal nor Goodbye\n" << run.Screen;
  }
  if (failed) {
    std::string expected = "fatal error: " + damage.FatalText;
    std::string log = ReadHostFile(SamplePath(host, "GT/LOGS/NORDA1.LOG"));
    EXPECT_TRUE(log.find(expected) != std::string::npos || run.Screen.find(expected) != std::string::npos)
        << expected << "\n" << run.Screen;
  }
  for (const auto& entry : fs::directory_iterator(host.Root))
    EXPECT_NE(entry.path().extension(), ".WRK") << "work folder left: " << entry.path();
  ExpectFilesKept(before, TakeSnapshot(host.Root), failed, relative, damage.MadeAnew != 0);
  if (damage.MadeAnew != 0) {
    EXPECT_EQ(ReadHostFile(path), std::string(damage.MadeAnew, '\0'));
    std::string dosName = "C:\\" + relative;
    std::replace(dosName.begin(), dosName.end(), '/', '\\');
    std::string log = ReadHostFile(SamplePath(host, "GT/LOGS/NORDA1.LOG"));
    EXPECT_NE(log.find("creating [" + dosName + "]"), std::string::npos) << log;
  }
  if (damage.Then) damage.Then(host);
  if (!::testing::Test::HasFailure()) fs::remove_all(host.Root);
}

class DamagedFile : public ::testing::TestWithParam<const char*> {};

// "GT/LINES/USER.IDX" -> "GTLINESUSERIDX"
std::string TestNameOf(const ::testing::TestParamInfo<const char*>& file) {
  std::string name;
  for (const char* c = file.param; *c; ++c)
    if (std::isalnum(static_cast<unsigned char>(*c))) name += *c;
  return name;
}

}  // namespace

TEST_P(DamagedFile, EveryDamageEndsCleanlyAndAFailedStartChangesNoHostFile) {
  for (const DamageCase& damage : DamageTable()) {
    if (std::string(damage.File) != GetParam()) continue;
    SCOPED_TRACE(std::string(damage.File) + ": " + damage.Name);
    RunDamage(damage);
  }
}

INSTANTIATE_TEST_SUITE_P(StartUp, DamagedFile,
                         ::testing::Values("GT/GT.CNF", "GT/GTUSER.BBS", "GT/NORDA.CNF", "GT/LINES/NORDA.CTL",
                                           "GT/LINES/USER.CTL", "GT/LINES/USER.IDX", "GT/LINES/PID_FILE.BBS",
                                           "GT/MSG/MAIN/MESSAGE.CTL", "GT/MSG/MAIN/USER_MSG.IDX",
                                           "GT/MSG/MAIN/USER_MSG.CTL"),
                         TestNameOf);

// A board's records are read when the session first uses the board: a
// damage inside them stops the session that reads it, not one that never
// does. A missing message base is still found at start-up.
TEST(DamagedBoard, StopsOnlyTheSessionThatReadsIt) {
  SampleHost host = CopyOfHost(CalledSample(), "damaged_board");
  std::string control = SamplePath(host, "GT/MSG/MAIN/MESSAGE.CTL");
  WriteHostFile(control, CutTo(64)(ReadHostFile(control)));
  for (const std::string* keys : {&Keys, &ListingKeys}) {
    bool reads = keys == &ListingKeys;
    SCOPED_TRACE(reads ? "listing" : "goodbye only");
    size_t logoffsBefore = LogoffLines(host.Root);
    DoorRun run = RunDoor(host, LocalJohn, *keys);
    bool fatal = run.Screen.find("fatal error: i/o [100] file [C:\\GT\\MSG\\MAIN\\MESSAGE.CTL]") != std::string::npos;
    EXPECT_EQ(fatal, reads) << run.Screen;
    EXPECT_EQ(LogoffLines(host.Root), logoffsBefore + (reads ? 0 : 1)) << run.Screen;
  }
  fs::remove(control);
  DoorRun run = RunDoor(host, LocalJohn, Keys);
  EXPECT_NE(run.Screen.find("fatal error: i/o [2] file [C:\\GT\\MSG\\MAIN\\MESSAGE.CTL]"), std::string::npos)
      << run.Screen;
  if (!::testing::Test::HasFailure()) fs::remove_all(host.Root);
}

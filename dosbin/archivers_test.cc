// PKZIP, PKUNZIP, ARJ and LHA stand-ins: real archives made and unpacked with
// the door's command lines, and hostile replies that must stay inside.
#include <sys/stat.h>

#include <algorithm>
#include <map>

#include "dosbin/child_process.h"
#include "dosbin/staging.h"
#include "dosbin/standin_harness.h"

namespace {

struct ArchiverCase {
  const char* Format;
  const char* Packer;
  std::vector<std::string> PackArgs;
  const char* Unpacker;
  std::vector<std::string> UnpackArgs;
};

// Tests are listed under the case name, not its bytes.
void PrintTo(const ArchiverCase& c, std::ostream* out) { *out << c.Format; }

class ArchiverRoundTrip : public StandinTest,
                          public ::testing::WithParamInterface<ArchiverCase> {};

TEST_P(ArchiverRoundTrip, PacksTheFolderUnderTheExactNameAndUnpacksItFlat) {
  const ArchiverCase& c = GetParam();
  std::string work = HostPath("NORDA1.WRK");
  MakeFolder(work);
  std::string big = RandomBytes(60000, 7);
  WriteBytes(work + "/BIG.BIN", big);
  WriteBytes(work + "/MESSAGES.DAT", std::string(128 * 3, 'M'));
  WriteBytes(work + "/CONTROL.DAT", "BBS\r\nTOWN\r\n");
  // A second run must replace the first archive, not add to it.
  WriteBytes(work + "/STALE.TXT", "old");
  ASSERT_EQ(RunStandin(c.Packer, c.PackArgs, work), 0);
  ASSERT_EQ(remove((work + "/STALE.TXT").c_str()), 0);
  ASSERT_EQ(RunStandin(c.Packer, c.PackArgs, work), 0);
  EXPECT_EQ(FolderEntries(work),
            (std::vector<std::string>{"BIG.BIN", "CONTROL.DAT", "MESSAGES.DAT", "XXD.QWK"}));

  // The door tells the formats apart by the first byte of a reply.
  std::string archive = ReadBytes(work + "/XXD.QWK");
  ASSERT_GT(archive.size(), 10u);
  std::string format = c.Format;
  if (format == "ZIP") {
    EXPECT_EQ(archive[0], 'P');
  } else if (format == "ARJ") {
    EXPECT_EQ(archive[0], '`');
  } else {
    EXPECT_EQ(archive.substr(2, 3), "-lh");
  }

  std::string reply = HostPath("REPLY");
  MakeFolder(reply);
  WriteBytes(reply + "/XXD.REP", archive);
  WriteBytes(reply + "/messages.dat", "older, lower-case");
  ASSERT_EQ(RunStandin(c.Unpacker, c.UnpackArgs, reply), 0);
  // Same name in any case is the same DOS file; LZH names come out upper-case.
  EXPECT_EQ(FolderEntries(reply),
            (std::vector<std::string>{"BIG.BIN", "CONTROL.DAT", "XXD.REP", "messages.dat"}));
  EXPECT_EQ(ReadBytes(reply + "/BIG.BIN"), big);
  EXPECT_EQ(ReadBytes(reply + "/messages.dat"), std::string(128 * 3, 'M'));
  EXPECT_EQ(ReadBytes(reply + "/CONTROL.DAT"), "BBS\r\nTOWN\r\n");
}

INSTANTIATE_TEST_SUITE_P(
    Formats, ArchiverRoundTrip,
    ::testing::Values(
        ArchiverCase{"ZIP", "PKZIP.EXE", {"-ex", "-o", "XXD.QWK"}, "PKUNZIP.EXE",
                     {"-o", "XXD.REP"}},
        ArchiverCase{"ARJ", "ARJ.EXE", {"a", "XXD.QWK", "-e"}, "ARJ.EXE", {"e", "XXD.REP"}},
        ArchiverCase{"LZH", "LHA.EXE", {"a", "-u", "-m", "XXD.QWK"}, "LHA.EXE", {"e", "XXD.REP"}}),
    [](const ::testing::TestParamInfo<ArchiverCase>& caseInfo) { return caseInfo.param.Format; });

TEST_F(StandinTest, ArchiversRefuseCommandLinesTheDoorNeverGives) {
  std::string work = HostPath("");
  WriteBytes(work + "/MESSAGES.DAT", "M");
  struct Case {
    const char* Program;
    std::vector<std::string> Args;
  } refused[] = {
      {"PKZIP.EXE", {"-ex", "-o"}},
      {"PKZIP.EXE", {"-r", "XXD.QWK"}},
      {"PKZIP.EXE", {"XXD.QWK"}},
      {"PKZIP.EXE", {"-o", "-ex", "XXD.QWK"}},
      {"PKZIP.EXE", {"-ex", "-o", "XXD.QWK", "EXTRA"}},
      {"PKUNZIP.EXE", {"XXD.REP"}},
      {"PKUNZIP.EXE", {"-o", "-o"}},
      {"ARJ.EXE", {"x", "XXD.REP"}},
      {"ARJ.EXE", {"a", "XXD.QWK"}},
      {"ARJ.EXE", {"a", "-e", "XXD.QWK"}},
      {"ARJ.EXE", {"e", "XXD.REP", "-y"}},
      {"LHA.EXE", {"a", "XXD.QWK", "EXTRA"}},
      {"LHA.EXE", {"a", "XXD.QWK"}},
      {"LHA.EXE", {"a", "-m", "-u", "XXD.QWK"}},
  };
  for (const Case& c : refused) {
    SCOPED_TRACE(std::string(c.Program) + " " + testing::PrintToString(c.Args));
    EXPECT_EQ(RunStandin(c.Program, c.Args, work), 2);
  }
  EXPECT_EQ(FolderEntries(work), std::vector<std::string>{"MESSAGES.DAT"});
  // Words in any case are the same words to DOS.
  EXPECT_EQ(RunStandin("PKUNZIP.EXE", {"-O", "MISSING.REP"}, work), 1);
  EXPECT_EQ(RunStandin("ARJ.EXE", {"A", "XXD.QWK", "-E"}, work), 0);
}

// ---------------------------------------------------------------- hostile replies

struct ZipMember {
  std::string Name;
  std::string Data;  // the link's target for a link
  bool Link = false;
};

// A stored ZIP archive, members as given, links as Unix symbolic links.
std::string MakeZip(const std::vector<ZipMember>& members) {
  std::string local, central;
  for (const ZipMember& m : members) {
    uint32_t offset = static_cast<uint32_t>(local.size());
    uint32_t crc = Crc32(m.Data);
    uint32_t size = static_cast<uint32_t>(m.Data.size());
    bool folder = !m.Name.empty() && m.Name.back() == '/';
    AppendU32(local, 0x04034b50);
    // version, flags, method (stored), time, date
    for (uint16_t v : {10, 0, 0, 0, 0x21}) AppendU16(local, v);
    AppendU32(local, crc);
    AppendU32(local, size);
    AppendU32(local, size);
    AppendU16(local, static_cast<uint16_t>(m.Name.size()));
    AppendU16(local, 0);
    local += m.Name + m.Data;
    AppendU32(central, 0x02014b50);
    AppendU16(central, m.Link ? 0x031E : 0x0014);  // made on Unix for a link
    for (uint16_t v : {10, 0, 0, 0, 0x21}) AppendU16(central, v);
    AppendU32(central, crc);
    AppendU32(central, size);
    AppendU32(central, size);
    AppendU16(central, static_cast<uint16_t>(m.Name.size()));
    for (uint16_t v : {0, 0, 0, 0}) AppendU16(central, v);  // extra, comment, disk, internal
    AppendU32(central, m.Link ? 0120777u << 16 : (folder ? 0x10u : 0u));
    AppendU32(central, offset);
    central += m.Name;
  }
  std::string end;
  AppendU32(end, 0x06054b50);
  AppendU16(end, 0);
  AppendU16(end, 0);
  AppendU16(end, static_cast<uint16_t>(members.size()));
  AppendU16(end, static_cast<uint16_t>(members.size()));
  AppendU32(end, static_cast<uint32_t>(central.size()));
  AppendU32(end, static_cast<uint32_t>(local.size()));
  AppendU16(end, 0);
  return local + central + end;
}

uint16_t Crc16Arc(const std::string& bytes) {
  uint16_t crc = 0;
  for (unsigned char byte : bytes) {
    crc ^= byte;
    for (int bit = 0; bit < 8; ++bit) {
      crc = static_cast<uint16_t>((crc & 1) ? (crc >> 1) ^ 0xA001 : crc >> 1);
    }
  }
  return crc;
}

// An LZH archive of stored (-lh0-) members with level-0 headers:
// size, checksum, method, packed and original size, time, attribute, level,
// name length, name, CRC-16; the archive ends with a 0 byte.
std::string MakeLzh(const std::vector<std::pair<std::string, std::string>>& members) {
  std::string archive;
  for (const auto& [name, data] : members) {
    std::string header = "-lh0-";
    AppendU32(header, static_cast<uint32_t>(data.size()));
    AppendU32(header, static_cast<uint32_t>(data.size()));
    AppendU32(header, 0x21 << 16);
    header.push_back(0x20);  // attribute: archive
    header.push_back(0);     // level 0
    header.push_back(static_cast<char>(name.size()));
    header += name;
    AppendU16(header, Crc16Arc(data));
    unsigned char sum = 0;
    for (unsigned char byte : header) sum = static_cast<unsigned char>(sum + byte);
    archive.push_back(static_cast<char>(header.size()));
    archive.push_back(static_cast<char>(sum));
    archive += header + data;
  }
  archive.push_back(0);
  return archive;
}

// Replies built to escape: each must leave the drive's root, the outside
// folder and its file as they were, and only regular files in the reply folder.
class HostileReply : public StandinTest {
 protected:
  void SetUp() override {
    StandinTest::SetUp();
    Outside = HostPath("OUTSIDE");
    Reply = HostPath("REPLY");
    MakeFolder(Outside);
    MakeFolder(Reply);
    WriteBytes(Outside + "/TARGET.TXT", "target");
  }

  void ExpectNothingEscaped(const std::vector<std::string>& allowed) {
    EXPECT_EQ(FolderEntries(Root), (std::vector<std::string>{"OUTSIDE", "REPLY"}));
    EXPECT_EQ(FolderEntries(Outside), std::vector<std::string>{"TARGET.TXT"});
    EXPECT_EQ(ReadBytes(Outside + "/TARGET.TXT"), "target");
    for (const std::string& name : FolderEntries(Reply)) {
      SCOPED_TRACE(name);
      struct stat info{};
      ASSERT_EQ(lstat((Reply + "/" + name).c_str(), &info), 0);
      EXPECT_TRUE(S_ISREG(info.st_mode));
      EXPECT_NE(std::find(allowed.begin(), allowed.end(), name), allowed.end());
    }
  }

  std::string Outside;
  std::string Reply;
};

TEST_F(HostileReply, ZipMembersWithPathsLinksAndFoldersStayInside) {
  WriteBytes(Reply + "/XXD.REP",
             MakeZip({{"../UP.TXT", "up"},
                      {Outside + "/ABS.TXT", "abs"},
                      {"C:\\DOS.TXT", "dos"},
                      {"LINK.TXT", Outside + "/TARGET.TXT", true},
                      {"LINK.TXT", "through the link"},
                      {"SUB/", ""},
                      {"SUB/DEEP.TXT", "deep"},
                      {"XXD.MSG", "message"}}));
  EXPECT_EQ(RunStandin("PKUNZIP.EXE", {"-o", "XXD.REP"}, Reply, 60), 0);
  ExpectNothingEscaped(
      {"UP.TXT", "ABS.TXT", "DOS.TXT", "DEEP.TXT", "LINK.TXT", "XXD.MSG", "XXD.REP"});
  EXPECT_EQ(ReadBytes(Reply + "/XXD.MSG"), "message");
  EXPECT_EQ(ReadBytes(Reply + "/DEEP.TXT"), "deep");
}

TEST_F(HostileReply, LzhMembersWithPathsStayInside) {
  WriteBytes(Reply + "/XXD.REP", MakeLzh({{"../UP.TXT", "up"},
                                           {"..\\UP2.TXT", "up"},
                                           {Outside + "/ABS.TXT", "abs"},
                                           {"C:\\DOS.TXT", "dos"},
                                           {"XXD.MSG", "message"}}));
  EXPECT_EQ(RunStandin("LHA.EXE", {"e", "XXD.REP"}, Reply, 60), 0);
  ExpectNothingEscaped({"UP.TXT", "UP2.TXT", "ABS.TXT", "DOS.TXT", "XXD.MSG", "XXD.REP"});
  EXPECT_EQ(ReadBytes(Reply + "/XXD.MSG"), "message");
}

// arj waits for an answer on a member whose name climbs out with "..\"
// (and spins on ".." anywhere in a name); the stand-in hands it the archive
// with flat names, or without such members, so it never asks.
TEST_F(HostileReply, ArjMembersWithFoldersAndDotsComeOutFlatOrNotAtAll) {
  std::string made = HostPath("MADE");
  MakeFolder(made);
  MakeFolder(made + "/ZZ");
  WriteBytes(made + "/ZZ/EVIL.TXT", "evil");
  WriteBytes(made + "/GOOD.TXT", "good");
  ASSERT_EQ(RunTool({{"arj", "a", "T.ARJ", "GOOD.TXT", "ZZ/EVIL.TXT"}, made, -1, -1, -1}, 30), 0);
  std::string original = ReadBytes(made + "/T.ARJ");
  RemoveTree(made);
  struct Case {
    const char* Name;  // as long as "ZZ/EVIL.TXT"
    const char* Flat;  // "" when the member is left out
  } cases[] = {
      {"..\\..\\EE.TX", "EE.TX"},
      {"C:\\WIN\\E.TX", "E.TX"},
      {"ZZ\\..\\E.TXT", "E.TXT"},
      {"....EVIL.TX", ""},
      {"...........", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    // Rename the member and seal its header again: CRC-32 of the basic
    // header, which follows the 60h EAh mark and its 16-bit size.
    std::string archive = original;
    size_t name = archive.find("ZZ/EVIL.TXT");
    ASSERT_NE(name, std::string::npos);
    archive.replace(name, 11, c.Name);
    size_t mark = archive.rfind("\x60\xEA", name);
    size_t size = static_cast<unsigned char>(archive[mark + 2]) |
                  (static_cast<unsigned char>(archive[mark + 3]) << 8);
    std::string crc;
    AppendU32(crc, Crc32(archive.substr(mark + 4, size)));
    archive.replace(mark + 4 + size, 4, crc);
    WriteBytes(Reply + "/XXD.REP", archive);

    double started = MonotonicSeconds();
    EXPECT_EQ(RunStandin("ARJ.EXE", {"e", "XXD.REP"}, Reply, 30), 0);
    EXPECT_LT(MonotonicSeconds() - started, 15);
    std::vector<std::string> expected = {"GOOD.TXT", "XXD.REP"};
    if (*c.Flat != '\0') expected.push_back(c.Flat);
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(FolderEntries(Reply), expected);
    ExpectNothingEscaped(expected);
    if (*c.Flat != '\0') {
      EXPECT_EQ(ReadBytes(Reply + "/" + c.Flat), "evil");
    }
    for (const std::string& entry : FolderEntries(Reply)) remove((Reply + "/" + entry).c_str());
  }
}

// unzip asks for an encrypted member's password on the terminal, not on its
// input: the tool has none to ask on, so the stand-in ends at once even when
// the door runs on a terminal (script gives it one here).
TEST_F(HostileReply, EncryptedZipMemberAsksNobody) {
  WriteBytes(Reply + "/XXD.MSG", "message");
  ASSERT_EQ(RunTool({{"zip", "-q", "-P", "secret", "XXD.REP", "XXD.MSG"}, Reply, -1, -1, -1}, 30), 0);
  remove((Reply + "/XXD.MSG").c_str());
  setenv("NORDA_DOSBIN_TIMEOUT", "30", 1);
  std::string command = std::string(DOSBIN_DIR) + "/PKUNZIP.EXE -o XXD.REP";
  double started = MonotonicSeconds();
  RunTool({{"script", "-qfec", command, "/dev/null"}, Reply, -1, -1, -1}, 60);
  EXPECT_LT(MonotonicSeconds() - started, 15);
  ExpectNothingEscaped({"XXD.REP"});
}

// ---------------------------------------------------------------- the unpack bound

struct BoundCase {
  const char* Format;
  const char* Unpacker;
  const char* Bytes;    // NORDA_UNPACK_BYTES
  const char* Members;  // NORDA_UNPACK_FILES
};

// Replies past the bound: a member that packs small and unpacks large, made
// by the real packers, and more members than allowed. Each is stopped with
// the bound's exit code, and nothing of it reaches the folder.
TEST_F(HostileReply, RepliesPastTheUnpackBoundLeaveNothing) {
  std::string made = HostPath("MADE");
  MakeFolder(made);
  WriteBytes(made + "/BOMB.TXT", std::string(8 << 20, '\0'));
  WriteBytes(made + "/XXD.MSG", "message");
  ASSERT_EQ(RunTool({{"zip", "-q", "-j", "BOMB.ZIP", "XXD.MSG", "BOMB.TXT"}, made, -1, -1, -1}, 60), 0);
  ASSERT_EQ(RunTool({{"arj", "a", "BOMB.ARJ", "XXD.MSG", "BOMB.TXT"}, made, -1, -1, -1}, 60), 0);
  std::vector<ZipMember> many;
  std::vector<std::pair<std::string, std::string>> manyLzh;
  for (int i = 0; i < 12; ++i) {
    many.push_back({"F" + std::to_string(i) + ".TXT", "x"});
    manyLzh.push_back({"F" + std::to_string(i) + ".TXT", "x"});
  }
  std::map<std::string, std::string> replies = {
      {"ZIP bytes", ReadBytes(made + "/BOMB.ZIP")},
      {"ARJ bytes", ReadBytes(made + "/BOMB.ARJ")},
      {"ZIP members", MakeZip(many)},
      {"LZH members", MakeLzh(manyLzh)},
  };
  RemoveTree(made);
  const BoundCase cases[] = {
      {"ZIP bytes", "PKUNZIP.EXE", "1048576", "64"},
      {"ARJ bytes", "ARJ.EXE", "1048576", "64"},
      {"ZIP members", "PKUNZIP.EXE", "1048576", "10"},
      {"LZH members", "LHA.EXE", "1048576", "10"},
  };
  for (const BoundCase& c : cases) {
    SCOPED_TRACE(c.Format);
    WriteBytes(Reply + "/XXD.REP", replies[c.Format]);
    setenv("NORDA_UNPACK_BYTES", c.Bytes, 1);
    setenv("NORDA_UNPACK_FILES", c.Members, 1);
    std::vector<std::string> args = {std::string(c.Unpacker) == "PKUNZIP.EXE" ? "-o" : "e", "XXD.REP"};
    EXPECT_EQ(RunStandin(c.Unpacker, args, Reply, 60), 50);
    EXPECT_EQ(FolderEntries(Reply), std::vector<std::string>{"XXD.REP"});
    // Within the bound the same reply unpacks whole.
    setenv("NORDA_UNPACK_BYTES", "16777216", 1);
    setenv("NORDA_UNPACK_FILES", "64", 1);
    EXPECT_EQ(RunStandin(c.Unpacker, args, Reply, 60), 0);
    EXPECT_GT(FolderEntries(Reply).size(), 2u);
    for (const std::string& entry : FolderEntries(Reply)) remove((Reply + "/" + entry).c_str());
  }
  unsetenv("NORDA_UNPACK_BYTES");
  unsetenv("NORDA_UNPACK_FILES");
}

}  // namespace

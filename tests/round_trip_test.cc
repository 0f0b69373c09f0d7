// Mail reaches its reader: a real offline reader answers the door's packet,
// the reply packet comes back over a remote call's Upload with sz, and the
// next packets of the addressee, of another caller and of the writer carry
// what each of them should get.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/caller_line.h"
#include "tests/program_runner.h"
#include "tests/reply_packet.h"
#include "tools/gthost/host_users.h"

namespace fs = std::filesystem;

namespace {

constexpr size_t Block = 128;

std::string Trimmed(const std::string& text) {
  size_t last = text.find_last_not_of(' ');
  return last == std::string::npos ? "" : text.substr(0, last + 1);
}

// One message of a packet's MESSAGES.DAT, as a reader takes it.
struct PacketMessage {
  size_t HeaderBlock = 0;  // 1-based
  char Status = 0;
  std::string Number, To, From, Subject, Reference;
  unsigned Conference = 0;
  bool Personal = false;  // PERSONAL.NDX points at it
};

std::string Member(const std::string& packet, const std::string& name) {
  ProgramRun unzip;
  unzip.Args = {"-p", packet, name};
  unzip.Env = {{"PATH", "/usr/bin:/bin"}};
  return RunProgram("/usr/bin/unzip", unzip).Output;
}

// The header blocks PERSONAL.NDX names (Microsoft binary format numbers).
std::vector<size_t> PersonalBlocks(const std::string& index) {
  std::vector<size_t> blocks;
  for (size_t at = 0; at + 5 <= index.size(); at += 5) {
    uint32_t mantissa = (static_cast<uint8_t>(index[at]) | static_cast<uint8_t>(index[at + 1]) << 8 |
                         static_cast<uint8_t>(index[at + 2]) << 16) | 0x800000;
    int shift = static_cast<uint8_t>(index[at + 3]) - 0x98;
    blocks.push_back(shift >= 0 ? mantissa << shift : mantissa >> -shift);
  }
  return blocks;
}

std::vector<PacketMessage> ReadPacket(const std::string& packet) {
  std::string dat = Member(packet, "MESSAGES.DAT");
  std::vector<size_t> personal = PersonalBlocks(Member(packet, "PERSONAL.NDX"));
  std::vector<PacketMessage> messages;
  for (size_t at = Block; at + Block <= dat.size();) {
    PacketMessage m;
    m.HeaderBlock = at / Block + 1;
    m.Status = dat[at];
    m.Number = Trimmed(dat.substr(at + 1, 7));
    m.To = Trimmed(dat.substr(at + 21, 25));
    m.From = Trimmed(dat.substr(at + 46, 25));
    m.Subject = Trimmed(dat.substr(at + 71, 25));
    m.Reference = Trimmed(dat.substr(at + 108, 8));
    m.Conference = static_cast<uint8_t>(dat[at + 123]) | static_cast<uint8_t>(dat[at + 124]) << 8;
    m.Personal = std::find(personal.begin(), personal.end(), m.HeaderBlock) != personal.end();
    size_t blocks = std::stoul(dat.substr(at + 116, 6));
    if (blocks == 0) break;
    messages.push_back(m);
    at += blocks * Block;
  }
  return messages;
}

const PacketMessage* WithSubject(const std::vector<PacketMessage>& messages, const std::string& subject) {
  for (const PacketMessage& m : messages)
    if (m.Conference == 0 && m.Subject == subject) return &m;
  return nullptr;
}

// A prepack download for the caller into the folder; the packet's path.
std::string DownloadFor(const SampleHost& host, const std::string& first, const std::string& last,
                        const std::string& folder) {
  fs::create_directories(host.Root + "/" + folder);
  DoorRun run = RunDoor(host, {"-", "C:", "XXD-" + first, last, "C:\\" + folder});
  std::string packet = host.Root + "/" + folder + "/NORDATST.QWK";
  EXPECT_TRUE(HostFileExists(packet)) << run.Screen;
  return packet;
}

const std::string PublicSubject = "Re: Welcome to the board";
const std::string PrivateSubject = "Just for you";
const std::string LetterSubject = "Hello everybody";

}  // namespace

TEST(RoundTrip, RepliesFromARealReaderReachTheirReaderPersonalAndAnsweringTheOriginal) {
  // JOHN DOE's drop file carries a time bank: two credits a reply, ceiling 50.
  std::vector<std::string> options = RemoteCaller;
  options.insert(options.end(), {"--timebank", "0,0,2,0,50,0"});
  SampleHost host = MakeSampleHost(options);
  WriteHostFile(SamplePath(host, "GT/LINES") + "/NORDA.CTL", SettingsFileFor('Z'));

  // MAIN's first message is SAM SYSOP's, whose host name is in capitals.
  std::string packet = DownloadFor(host, "JOHN", "DOE", "OUT");
  OfflineReaderReplies written;
  written.ReplyConf = "0";
  written.DropConf = "300";
  written.PrivateReplyText = "A private reply.\nOnly for you.";
  written.PrivateReplySubject = PrivateSubject;
  written.LetterTo = "All";
  written.LetterSubject = LetterSubject;
  written.LetterPublic = true;
  std::string log;
  std::string rep = WriteReplyWithOfflineReader(packet, host.Root + "/READER", written, &log);
  ASSERT_FALSE(rep.empty()) << log;
  std::string sender = MakeTempFolder("sender");
  fs::copy_file(rep, sender + "/NORDATST.REP");

  UploadCall call = UploadOverLine(host, sender);
  ASSERT_FALSE(call.Shown.empty());
  EXPECT_EQ(call.SenderExit, 0);
  EXPECT_EQ(call.DoorExit, 0);
  const std::string& shown = call.Shown;
  EXPECT_NE(shown.find("Depositing \x1b[36m6\x1b[33m credits into time bank account."), std::string::npos) << shown;
  auto john = gthost::FindHostUser(host.Root, "C:\\GT\\LINES", "JOHN DOE");
  ASSERT_TRUE(john);
  EXPECT_EQ(john->user.timeBank, 36u);
  EXPECT_EQ(john->user.bankDeposited, 11u);

  // The addressee: both replies, personal and marked received, each
  // referring to the message it answers; the letter to All as well.
  std::vector<PacketMessage> sam = ReadPacket(DownloadFor(host, "SAM", "SYSOP", "SAMOUT"));
  const PacketMessage* publicReply = WithSubject(sam, PublicSubject);
  const PacketMessage* privateReply = WithSubject(sam, PrivateSubject);
  ASSERT_TRUE(publicReply && privateReply) << BoardReport(host, "0", 31);
  for (const PacketMessage* reply : {publicReply, privateReply}) {
    SCOPED_TRACE(reply->Subject);
    EXPECT_EQ(reply->From, "JOHN DOE");
    EXPECT_EQ(reply->To, "SAM SYSOP");
    EXPECT_TRUE(reply->Personal);
    EXPECT_EQ(reply->Reference, "1");
  }
  EXPECT_EQ(publicReply->Status, '-');
  EXPECT_EQ(privateReply->Status, '*');
  ASSERT_TRUE(WithSubject(sam, LetterSubject));
  EXPECT_FALSE(WithSubject(sam, LetterSubject)->Personal);
  for (const std::string& subject : {PublicSubject, PrivateSubject}) {
    std::string posted = MessageWithSubject(host, "0", subject);
    EXPECT_NE(posted.find("  to: Sam Sysop\n"), std::string::npos) << posted;
    EXPECT_NE(posted.find("  flags: 01h\n"), std::string::npos) << posted;
  }

  // Another caller gets the public reply and the letter, not the private reply.
  std::vector<PacketMessage> mary = ReadPacket(DownloadFor(host, "MARY", "MINOR", "MARYOUT"));
  ASSERT_TRUE(WithSubject(mary, PublicSubject));
  EXPECT_FALSE(WithSubject(mary, PublicSubject)->Personal);
  EXPECT_TRUE(WithSubject(mary, LetterSubject));
  EXPECT_FALSE(WithSubject(mary, PrivateSubject));

  // The writer, with his own messages off, does not get them back.
  std::vector<PacketMessage> again = ReadPacket(DownloadFor(host, "JOHN", "DOE", "OUT2"));
  for (const std::string& subject : {PublicSubject, PrivateSubject, LetterSubject})
    EXPECT_FALSE(WithSubject(again, subject)) << subject;
}

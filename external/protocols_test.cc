// The command lines handed to each outside program, and the unpacking of a
// reply by its first byte.
#include "external/protocols.h"

#include <gtest/gtest.h>

#include "external/exec_swap.h"
#include "external/external_test_fixture.h"
#include "external/run_external.h"
#include "session/door_config.h"
#include "session/door_session.h"
#include "store/user_settings.h"

namespace {

// Checks the program and tail built for protocol drivers, HS/Link, local copies and archivers
// against literal strings, then runs unpacking and receiving with scripted children in a host
// folder tree. This fixture fixes the session values that the driver and HS/Link lines are built
// from; the later tests use ExternalTest directly and set only what they depend on. Those write
// the reply or child script first, make the call, then read the outcome, child log, screen or log
// file.
class CommandLineTest : public ExternalTest {
 protected:
  // The base runs first, so the values set here have the last word. The port and connect speeds
  // differ, so a line that swapped them would fail to match.
  void SetUp() override {
    ExternalTest::SetUp();
    Session.ComPort = 2;
    Session.PortSpeedText = "38400";
    Session.ConnectSpeedText = "14400";
    Session.HandshakeWord = "bo";
    Session.DoorOptions = "";
  }
};

TEST_F(CommandLineTest, DriverLinesForEachProtocolAndOption) {
  const std::string prefix = "port 2 sp 38400 es 0 14400 ha ";
  struct Case {
    char Protocol;
    std::string Options;
    // X and Y name the packet itself; B, Z and G take NORDA.LST, where SendPacket lists the packet
    // and the tagged files that fit.
    std::string Send;
    std::string Receive;
  } cases[] = {
      {'X', "", "bo sx NORDA.QWK", "bo rx NORDA.REP"},
      {'Y', "", "bo sx -k NORDA.QWK", "bo rc NORDA.REP"},
      {'B', "", "bo sb @C:NORDA.LST", "bo rb NORDA.REP"},
      {'Z', "", "bo sz @C:NORDA.LST", "bo rz NORDA.REP"},
      {'Z', "M", "bo sz -m @C:NORDA.LST", "bo rz -m NORDA.REP"},
      {'G', "", "bo sb -g @C:NORDA.LST", "bo rb -g NORDA.REP"},
      {'X', "S", "sl sx NORDA.QWK", "sl rx NORDA.REP"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(1, c.Protocol) + c.Options);
    Session.DoorOptions = c.Options;
    // The handshake word is a session field of its own, so the loop sets it along with the option:
    // the S row then expects "sl sx NORDA.QWK".
    Session.HandshakeWord = c.Options == "S" ? "sl" : "bo";
    ExternalCommand send = DriverSendCommand(c.Protocol, "NORDA.QWK");
    EXPECT_EQ(send.Program, "C:\\BIN\\DSZ.COM");
    EXPECT_EQ(send.Tail, prefix + c.Send);
    EXPECT_EQ(DriverReceiveCommand(c.Protocol, "NORDA.REP").Tail, prefix + c.Receive);
  }
}

TEST_F(CommandLineTest, HsLinkAndLocalLines) {
  Config.HsLinkPath = "C:\\BIN\\HSLINK.EXE";
  EXPECT_EQ(HsLinkSendCommand().Program, "C:\\BIN\\HSLINK.EXE");
  EXPECT_EQ(HsLinkSendCommand().Tail, "-p2 -b38400 -e14400 -uC:\\NORDA1.WRK @C:NORDA.LST");
  EXPECT_EQ(HsLinkReceiveCommand().Tail, "-p2 -b38400 -e14400 -uC:\\NORDA1.WRK");
  // With "sl" both directions gain -hs before the -u folder; with "bo" nothing stands there.
  Session.HandshakeWord = "sl";
  EXPECT_EQ(HsLinkSendCommand().Tail, "-p2 -b38400 -e14400 -hs -uC:\\NORDA1.WRK @C:NORDA.LST");
  EXPECT_EQ(HsLinkReceiveCommand().Tail, "-p2 -b38400 -e14400 -hs -uC:\\NORDA1.WRK");

  // Copy is built into the DOS command interpreter, so COMMAND.COM /c has to run it. Sending
  // copies to C:\DL, receiving from C:\UP.
  ExternalCommand copyOut = LocalSendCommand("NORDA.QW0");
  EXPECT_EQ(copyOut.Program, "C:\\BIN\\COMMAND.COM");
  EXPECT_EQ(copyOut.Tail, "/c copy NORDA.QW0 C:\\DL");
  EXPECT_EQ(LocalReceiveCommand("NORDA.PTR").Tail, "/c copy C:\\UP\\NORDA.PTR NORDA.PTR");
}

TEST_F(CommandLineTest, ArchiverLines) {
  struct Case {
    char Letter;
    std::string Program;
    std::string Tail;
  } packers[] = {
      {'Z', "C:\\BIN\\PKZIP.EXE", "-ex -o NORDA.QWK"},
      {'A', "C:\\BIN\\ARJ.EXE", "a NORDA.QWK -e"},
      {'L', "C:\\BIN\\LHA.EXE", "a -u -m NORDA.QWK"},
      {'Q', "", ""},
  };
  // The Q row pins the answer for an unknown letter: an empty program and an empty tail.
  for (const Case& c : packers) {
    SCOPED_TRACE(c.Letter);
    ExternalCommand command = CompressCommand(c.Letter, "NORDA.QWK");
    EXPECT_EQ(command.Program, c.Program);
    EXPECT_EQ(command.Tail, c.Tail);
  }
  struct Unpack {
    uint8_t FirstByte;
    std::string Program;
    std::string Tail;
  } unpackers[] = {
      {'P', "C:\\BIN\\PKUNZIP.EXE", "-o NORDA.REP"},
      {0x60, "C:\\BIN\\ARJ.EXE", "e NORDA.REP"},
      {0x1F, "C:\\BIN\\LHA.EXE", "e NORDA.REP"},
      {0x00, "C:\\BIN\\LHA.EXE", "e NORDA.REP"},
  };
  // P picks PKUNZIP and 0x60 picks ARJ; 0x1F and 0x00 both go to LHA.
  for (const Unpack& u : unpackers) {
    SCOPED_TRACE(u.FirstByte);
    ExternalCommand command = UnpackCommand(u.FirstByte, "NORDA.REP");
    EXPECT_EQ(command.Program, u.Program);
    EXPECT_EQ(command.Tail, u.Tail);
  }
}

TEST_F(ExternalTest, UnpackerChosenByTheReplysFirstByte) {
  Settings.Compression = 'Z';  // the caller's own format does not matter
  // The backquote is byte 0x60, the ARJ row above. The blank after \xea ends the hex escape, which
  // would otherwise take in any hex digits that follow.
  WriteHost("c/NORDA1.WRK/NORDA.REP", "`\xea rest of an ARJ archive");
  EXPECT_EQ(UnpackReply("NORDA.REP"), UnpackOutcome::Unpacked);
  EXPECT_EQ(ChildLog(), "ARJ.EXE e NORDA.REP\n");

  // Without this the ARJ line would still be in the log and the exact comparison below would fail.
  ClearChildLog();
  WriteHost("c/NORDA1.WRK/NORDA.REP", "PK\x03\x04");
  UnpackReply("NORDA.REP");
  EXPECT_EQ(ChildLog(), "PKUNZIP.EXE -o NORDA.REP\n");
}

TEST_F(ExternalTest, MissingUnpackerIsReportedAndLogged) {
  Config.ArjPath = "";
  Config.LhaPath = "";
  struct Case {
    std::string Bytes;
    std::string Text;
  } cases[] = {
      {"`\xea", "I'm sorry but your REP packet cannot be unARJ'ed."},
      {"\x1f-lh5-", "I'm sorry but your REP packet cannot be unLZH'ed."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Text);
    WriteHost("c/NORDA1.WRK/NORDA.REP", c.Bytes);
    UnpackReply("NORDA.REP");
    // An empty log shows that no child was started. The two texts differ, so what the first case
    // left on screen or in the log cannot satisfy the second.
    EXPECT_EQ(ChildLog(), "");
    EXPECT_NE(ScreenText().find(c.Text), std::string::npos);
    EXPECT_NE(ReadHost("c/LOG/NORDA1.LOG").find(c.Text), std::string::npos);
  }
}

TEST_F(ExternalTest, UnpackerErrorIsFatal) {
  // Status 11 must end in the fatal path, whereas 50 in the next test comes back as an outcome.
  WriteChild("c/BIN/PKUNZIP.EXE", "exit 11\n");
  WriteHost("c/NORDA1.WRK/NORDA.REP", "PK\x03\x04");
  EXPECT_NE(FatalTextOf([] { UnpackReply("NORDA.REP"); }).find(
                "compression program exits with errorlevel [11]"),
            std::string::npos);
}

// The unpacker is handed the sysop's bound; stopped at it, it unpacked
// nothing, and that is the caller's packet, not the door's failure.
TEST_F(ExternalTest, UnpackerStoppedAtTheBoundAnswersTooLarge) {
  Config.ReplyBound = {8192, 3};
  // The script records the two bounds from its environment, bytes before files, then exits with
  // the status that UnpackReply answers as TooLarge.
  WriteChild("c/BIN/PKUNZIP.EXE", "echo \"$NORDA_UNPACK_BYTES $NORDA_UNPACK_FILES\" > " + Root + "/BOUND.TXT\nexit 50\n");
  WriteHost("c/NORDA1.WRK/NORDA.REP", "PK\x03\x04");
  EXPECT_EQ(UnpackReply("NORDA.REP"), UnpackOutcome::TooLarge);
  EXPECT_EQ(ReadHost("BOUND.TXT"), "8192 3\n");
  // Same reply and same bound, but exit 0: the outcome follows each run's status.
  WriteChild("c/BIN/PKUNZIP.EXE", "exit 0\n");
  EXPECT_EQ(UnpackReply("NORDA.REP"), UnpackOutcome::Unpacked);
}

TEST_F(ExternalTest, ReceiveFileLeavesWhatArrived) {
  Session.LocalMode = true;
  WriteHost("c/UP/NORDA.REP", "reply bytes");
  WriteHost("c/NORDA1.WRK/NORDA.REP", "an old one");  // deleted first
  ReceivedFile got = ReceiveFile(".REP");
  EXPECT_EQ(ChildLog(), "COMMAND.COM /c copy C:\\UP\\NORDA.REP NORDA.REP\n");
  EXPECT_TRUE(got.Arrived);
  // "reply bytes" is 11 characters and "an old one" is 10, so the size tells the new file from the
  // old.
  EXPECT_EQ(got.Size, 11u);
  EXPECT_EQ(got.Run.LastExitStatus, 0);

  // The copy now fails for want of a source. The first receive left a NORDA.REP in the work
  // folder, so Arrived is false only if that one was deleted beforehand.
  std::filesystem::remove(C + "/UP/NORDA.REP");
  got = ReceiveFile(".REP");
  EXPECT_FALSE(got.Arrived);
  EXPECT_NE(got.Run.LastExitStatus, 0);
}

}  // namespace

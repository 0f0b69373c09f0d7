// The protocol and archive tables and the command lines built from them.
#include "external/protocols.h"

#include <chrono>
#include <thread>

#include "common/text.h"
#include "external/run_external.h"
#include "platform/dos/dos.h"
#include "session/close_file.h"
#include "session/door_config.h"
#include "session/door_session.h"
#include "session/fatal.h"
#include "session/log.h"
#include "store/user_settings.h"
#include "terminal/terminal.h"

// Builds the command lines for transfer drivers and archivers, and runs them to receive a file,
// pack a packet or unpack a reply. Protocol letters are looked up in one table, whose send letters
// also serve for receiving. ReceiveFile, CompressPacket and UnpackReply choose a command from the
// caller's settings or the reply's first byte, pass it to RunExternal and interpret what comes
// back. File names are mostly bare, so the work directory must be current when these functions
// run. Transfers keeps the last compression time and the settling delay between calls.
TransferRecord Transfers;

namespace {

// The bool exists only so that its initialiser registers the reset at start-up; a reset puts
// SettleMs back to 2000.
[[maybe_unused]] const bool TransfersReset = AddRecordReset([] { Transfers = TransferRecord{}; });

struct ProtocolRow {
  char Letter;
  const char* Name;
  const char* SendLetters;  // "" for HS/Link, which has its own command line
};

constexpr ProtocolRow ProtocolTable[] = {
    {'X', "Xmodem", "x"},       {'Y', "Ymodem", "x -k"},   {'B', "Ymodem batch", "b"},
    {'Z', "Zmodem", "z"},       {'G', "Ymodem-G", "b -g"}, {'H', "HS/Link", ""},
};

// Letters are matched exactly, so a lowercase 'z' finds nothing. The result points into the
// constant table and stays valid; callers must check for null.
const ProtocolRow* FindProtocol(char letter) {
  for (const ProtocolRow& row : ProtocolTable)
    if (row.Letter == letter) return &row;
  return nullptr;
}

// "port 2 sp 38400 es 0 14400 ha bo " : what every driver line begins with.
std::string DriverPrefix() {
  // Callers begin what they append with a blank, as in " sz" or " rz".
  return "port " + IntToText(Session.ComPort) + " sp " + Session.PortSpeedText + " es 0 " +
         Session.ConnectSpeedText + " ha " + Session.HandshakeWord;
}

// "-p2 -b38400 -e14400" and " -hs" with the slow handshake.
std::string HsLinkPrefix() {
  std::string tail = "-p" + IntToText(Session.ComPort) + " -b" + Session.PortSpeedText + " -e" +
                     Session.ConnectSpeedText;
  if (Session.HandshakeWord == "sl") tail += " -hs";
  return tail;
}

// The format completes the word, so "ARJ" gives "unARJ'ed". The log gets the same sentence without
// the colour codes.
void PrintCannotUnpack(const std::string& format) {
  std::string text = "I'm sorry but your REP packet cannot be un" + format + "'ed.";
  Print(Ansi.LineEnd + Ansi.Bold + Ansi.Red + text + Ansi.Reset + Ansi.LineEnd);
  LogLine(text);
}

}  // namespace

std::string SendLettersFor(char protocol) {
  const ProtocolRow* row = FindProtocol(protocol);
  if (row == nullptr) return "";
  std::string letters = row->SendLetters;
  // The option adds to Zmodem alone, and DriverReceiveCommand inherits it: sending uses "sz -m"
  // and receiving "rz -m".
  if (protocol == 'Z' && HasDoorOption('M')) letters += " -m";
  return letters;
}

bool IsBatchProtocol(char protocol) {
  return protocol == 'B' || protocol == 'Z' || protocol == 'G' || protocol == 'H';
}

void ShowProtocol(char protocol) {
  const ProtocolRow* row = FindProtocol(protocol);
  if (row == nullptr) return;
  Print(row->Name);
}

// "C:\NORDA1.WRK" gives "C:"; an empty work directory gives an empty string, not an error.
std::string WorkDrive() { return Session.WorkDirectory.substr(0, 2); }

// X sends "sx" and the packet name, Z sends "sz @C:NORDA.LST". With no backslash after the colon,
// DOS looks for the list in that drive's current directory. H has no send letters and belongs to
// HsLinkSendCommand.
ExternalCommand DriverSendCommand(char protocol, const std::string& packetName) {
  std::string tail = DriverPrefix() + " s" + SendLettersFor(protocol);
  if (IsBatchProtocol(protocol))
    tail += " @" + WorkDrive() + "NORDA.LST";
  else
    tail += " " + packetName;
  return {Config.ProtocolPath, tail};
}

ExternalCommand HsLinkSendCommand() {
  return {Config.HsLinkPath,
          HsLinkPrefix() + " -u" + Session.WorkDirectory + " @" + WorkDrive() + "NORDA.LST"};
}

ExternalCommand LocalSendCommand(const std::string& packetName) {
  return {Session.ComSpec, "/c copy " + packetName + " " + Host.LocalDownloadDir};
}

ExternalCommand DriverReceiveCommand(char protocol, const std::string& fileName) {
  std::string letters = SendLettersFor(protocol);
  // This compares with the Ymodem entry of ProtocolTable word for word, so a change to those
  // letters must be made here too.
  if (letters == "x -k") letters = "c";
  return {Config.ProtocolPath, DriverPrefix() + " r" + letters + " " + fileName};
}

// No file name is passed, yet ReceiveFile afterwards looks for the BBS ID name as with the other
// protocols.
ExternalCommand HsLinkReceiveCommand() {
  return {Config.HsLinkPath, HsLinkPrefix() + " -u" + Session.WorkDirectory};
}

ExternalCommand LocalReceiveCommand(const std::string& fileName) {
  return {Session.ComSpec, "/c copy " + Host.LocalUploadDir + "\\" + fileName + " " + fileName};
}

ExternalCommand CompressCommand(char compression, const std::string& packetName) {
  switch (compression) {
    case 'Z': return {Config.PkzipPath, "-ex -o " + packetName};
    case 'A': return {Config.ArjPath, "a " + packetName + " -e"};
    case 'L': return {Config.LhaPath, "a -u -m " + packetName};
    // Both fields stay empty, which is how CompressPacket recognises a letter without an archiver.
    default: return {};
  }
}

// ZIP files start with 'P' and ARJ files with 60h. Anything else goes to LHA, including the 0 that
// UnpackReply passes for an empty or unreadable first line.
ExternalCommand UnpackCommand(uint8_t firstByte, const std::string& replyName) {
  if (firstByte == 'P') return {Config.PkunzipPath, "-o " + replyName};
  if (firstByte == 0x60) return {Config.ArjPath, "e " + replyName};
  return {Config.LhaPath, "e " + replyName};
}

ReceivedFile ReceiveFile(const std::string& extension) {
  std::string name = Config.BbsId + extension;
  (void)DosDeleteFile(name);  // an old one is usually not there; the receive overwrites it
  Print(Ansi.LineEnd + Ansi.Bold + Ansi.Yellow + "     Protocol: " + Ansi.Cyan);
  ShowProtocol(Settings.Protocol);
  Print(Ansi.LineEnd + Ansi.Yellow + "File selected: " + Ansi.Cyan + name + Ansi.LineEnd +
        Ansi.LineEnd);
  Print(Ansi.Bold + Ansi.Cyan + "RECEIVE" + SharedPrompts.ReadyNotice);
  ChildRunRecord run;
  if (Session.LocalMode) {
    Print(Ansi.LineEnd);
    ExternalCommand copy = LocalReceiveCommand(name);
    run = RunExternal(copy.Program, copy.Tail);
  } else {
    ExternalCommand command = Settings.Protocol == 'H' ? HsLinkReceiveCommand()
                                                       : DriverReceiveCommand(Settings.Protocol, name);
    run = RunExternal(command.Program, command.Tail);
    Print(Ansi.LineEnd + Ansi.LineEnd);
    // Only a transfer over the line needs the pause; a local copy skips it.
    SettleAfterTransfer();
  }
  // The directory decides whether the file came, whatever the program's exit status. Run is filled
  // in afterwards because the search returns a fresh record.
  ReceivedFile received = FindReceivedFile(name);
  received.Run = run;
  return received;
}

ReceivedFile FindReceivedFile(const std::string& name) {
  ReceivedFile result;
  DosSearch search;
  if (DosFindFirst(name, DosAttrArchive, search) == DosOk) {
    result.Arrived = true;
    result.Size = search.Size;
  }
  return result;
}

ChildRunRecord CompressPacket(const std::string& packetName) {
  ChildRunRecord run;
  ExternalCommand command = CompressCommand(Settings.Compression, packetName);
  // Only an unknown letter is skipped. A known archiver with an empty path still has a tail and so
  // still reaches RunExternal.
  if (!command.Program.empty() || !command.Tail.empty()) run = RunExternal(command.Program, command.Tail);
  // When nothing ran this stores 0, so the time of an earlier packet is not carried over.
  Transfers.LastCompressSeconds = run.LastRunSeconds;
  return run;
}

UnpackOutcome UnpackReply(const std::string& replyName) {
  DosFile reply;
  NoteFileName(DosFullPath(replyName));
  CheckIo(DosOpenText(reply, replyName));
  std::string firstLine;
  uint8_t firstByte = DosReadLine(reply, firstLine) == DosOk && !firstLine.empty()
                          ? static_cast<uint8_t>(firstLine[0])
                          : 0;
  // The reply is closed before the unpacker opens it by name.
  CloseAfterUse(reply);
  ExternalCommand command = UnpackCommand(firstByte, replyName);
  if (command.Program.empty()) {
    PrintCannotUnpack(firstByte == 0x60 ? "ARJ" : "LZH");
    return UnpackOutcome::Unpacked;
  }
  // The bound has to be set before the run it limits.
  DosSetUnpackBound(Config.ReplyBound);
  uint16_t status = RunExternal(command.Program, command.Tail).LastExitStatus;
  // This test must come before the general one, or a reply that is too large would end the door
  // with a fatal error.
  if (status == DosUnpackBoundExitCode) return UnpackOutcome::TooLarge;
  if (status != 0) FatalError("compression program exits with errorlevel [" + IntToText(status) + "]");
  return UnpackOutcome::Unpacked;
}

void SettleAfterTransfer() {
  // The wait blocks the door; a setting of 0 or less skips it.
  if (Transfers.SettleMs > 0) std::this_thread::sleep_for(std::chrono::milliseconds(Transfers.SettleMs));
}

// The transfer protocols and archivers: the protocol and archive tables,
// every command line the door hands to an outside program, ShowProtocol,
// ReceiveFile, CompressPacket and UnpackReply.
#pragma once

#include <cstdint>
#include <string>

// A program and the command tail it is run with.
struct ExternalCommand {
  std::string Program;  // full DOS path; "" when the program is not there
  std::string Tail;
};

// What the transfers and the compression keep between calls.
struct TransferRecord {
  std::string DriverLetters;       // set by the last ShowProtocol ("z -m", "x -k")
  double LastCompressSeconds = 0;  // the archiver's run time in the last CompressPacket (0 when nothing ran)
  int SettleMs = 2000;             // the line settles this long after a transfer
};
extern TransferRecord Transfers;

// "Zmodem" for 'Z' etc.; "" for a letter outside the table.
std::string ProtocolName(char protocol);
// The letters the driver sends with; "" for H and for unknown letters.
std::string SendLettersFor(char protocol);
// True for the protocols that send NORDA.LST (B, Z, G, H).
bool IsBatchProtocol(char protocol);

// Prints the protocol's name in the colour in force and sets DriverLetters
// (left as it was for H and for a letter outside the table).
void ShowProtocol(char protocol);

// The work directory's drive, "C:".
std::string WorkDrive();

// Send line 1: the driver, with DriverLetters, sending the packet by name
// (X, Y) or the list NORDA.LST (B, Z, G).
ExternalCommand DriverSendCommand(char protocol, const std::string& packetName);
// Send line 2: HS/Link, sending NORDA.LST and taking uploads into the work
// directory.
ExternalCommand HsLinkSendCommand();
// Send line 3: the command interpreter copies the packet to LocalDownloadDir.
ExternalCommand LocalSendCommand(const std::string& packetName);
// Receive line 4: the driver, with DriverLetters ("x -k" receives as "c").
ExternalCommand DriverReceiveCommand(const std::string& fileName);
// Receive line 5: HS/Link into the work directory.
ExternalCommand HsLinkReceiveCommand();
// Receive line 6: a copy from LocalUploadDir.
ExternalCommand LocalReceiveCommand(const std::string& fileName);
// Line 7: the archiver for the compression letter; Program "" when the
// letter is outside the table.
ExternalCommand CompressCommand(char compression, const std::string& packetName);
// Line 8: the unpacker for a reply by its first byte; Program "" when that
// archiver was not found.
ExternalCommand UnpackCommand(uint8_t firstByte, const std::string& replyName);

// What ReceiveFile found in the work directory afterwards.
struct ReceivedFile {
  bool Arrived = false;  // the name was found (status not judged)
  uint32_t Size = 0;
};

// The directory search for a name in the work directory (attribute archive).
ReceivedFile FindReceivedFile(const std::string& name);

// Receives BBS ID + extension (".REP", ".PTR") into the work directory with
// the caller's protocol, or by copy in local mode. ChildRun holds the
// outcome of the program that ran.
ReceivedFile ReceiveFile(const std::string& extension);

// Makes the packet archive from every file of the work directory with the
// caller's archiver. The caller judges ChildRun.LastExitStatus (0 when
// nothing ran).
void CompressPacket(const std::string& packetName);

// How unpacking a reply ended: the archiver ran (or was missing, which is
// reported and logged), or it stopped at Config.ReplyBound and unpacked
// nothing.
enum class UnpackOutcome { Unpacked, TooLarge };

// Unpacks the reply with the archiver its first byte names, bounded by
// Config.ReplyBound. Any other non-zero status is fatal.
UnpackOutcome UnpackReply(const std::string& replyName);

// Waits Transfers.SettleMs.
void SettleAfterTransfer();

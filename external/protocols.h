// The transfer protocols and archivers: the protocol and archive tables,
// every command line the door hands to an outside program, ShowProtocol,
// ReceiveFile, CompressPacket and UnpackReply.
#pragma once

#include <cstdint>
#include <string>

#include "external/run_external.h"

// A program and the command tail it is run with.
struct ExternalCommand {
  std::string Program;  // full DOS path; "" when the program is not there
  std::string Tail;
};

// What the transfers and the compression keep between calls.
struct TransferRecord {
  double LastCompressSeconds = 0;  // the archiver's run time in the last CompressPacket, for the download figures
  int SettleMs = 2000;             // the line settles this long after a transfer
};
extern TransferRecord Transfers;

// The letters the driver sends with ("z -m", "x -k"); "" for H and for
// unknown letters.
std::string SendLettersFor(char protocol);
// True for the protocols that send NORDA.LST (B, Z, G, H).
bool IsBatchProtocol(char protocol);

// Prints the protocol's name in the colour in force; nothing for a letter
// outside the table.
void ShowProtocol(char protocol);

// The work directory's drive, "C:".
std::string WorkDrive();

// The command lines: one for each way a file goes to or comes from the
// caller, then the archivers'.

// The driver sending the packet by name (X, Y) or the list NORDA.LST (B, Z,
// G), with the protocol's send letters.
ExternalCommand DriverSendCommand(char protocol, const std::string& packetName);
// HS/Link sending NORDA.LST and taking uploads into the work directory.
ExternalCommand HsLinkSendCommand();
// A local run's send: the command interpreter copies the packet to
// LocalDownloadDir.
ExternalCommand LocalSendCommand(const std::string& packetName);
// The driver receiving the file, with the protocol's letters ("x -k"
// receives as "c").
ExternalCommand DriverReceiveCommand(char protocol, const std::string& fileName);
// HS/Link receiving into the work directory.
ExternalCommand HsLinkReceiveCommand();
// A local run's receive: a copy from LocalUploadDir.
ExternalCommand LocalReceiveCommand(const std::string& fileName);
// The archiver that packs the packet for the compression letter; Program ""
// when the letter is outside the table.
ExternalCommand CompressCommand(char compression, const std::string& packetName);
// The unpacker for a reply by its first byte; Program "" when that archiver
// was not found.
ExternalCommand UnpackCommand(uint8_t firstByte, const std::string& replyName);

// What ReceiveFile found in the work directory afterwards, and how the
// program that took it in ended.
struct ReceivedFile {
  bool Arrived = false;  // the name was found (status not judged)
  uint32_t Size = 0;
  ChildRunRecord Run;    // status 0 and no time when nothing ran
};

// The directory search for a name in the work directory (attribute archive).
ReceivedFile FindReceivedFile(const std::string& name);

// Receives BBS ID + extension (".REP", ".PTR") into the work directory with
// the caller's protocol, or by copy in local mode.
ReceivedFile ReceiveFile(const std::string& extension);

// Makes the packet archive from every file of the work directory with the
// caller's archiver and returns how it ended, for the caller to judge
// (status 0 and no time when no archiver is set).
ChildRunRecord CompressPacket(const std::string& packetName);

// How unpacking a reply ended: the archiver ran (or was missing, which is
// reported and logged), or it stopped at Config.ReplyBound and unpacked
// nothing.
enum class UnpackOutcome { Unpacked, TooLarge };

// Unpacks the reply with the archiver its first byte names, bounded by
// Config.ReplyBound. Any other non-zero status is fatal.
UnpackOutcome UnpackReply(const std::string& replyName);

// Waits Transfers.SettleMs.
void SettleAfterTransfer();

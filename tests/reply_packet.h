// Reply packets as an offline reader writes them, for whole-program tests of
// the upload: the message file (block 1 the BBS ID, then each message's
// header block and its text blocks) laid out here byte by byte on its own,
// so that a fault in the door's reader is not mirrored, and packed with
// Info-ZIP's zip.
#pragma once

#include <string>
#include <vector>

#include "tests/program_runner.h"

struct ReplyMessage {
  std::string Conference = "0";     // the number field as written (left-aligned)
  std::string To = "ALL";
  std::string From = "JOHN DOE";
  std::string Subject = "Hello";
  std::string Text;                 // lines, each ended by E3h
  char Status = ' ';                // "*" or "+" private
  std::string Date = "12-20-26";
  std::string Time = "13:05";
  std::string Reference;            // "" none
  std::string Blocks;               // "" the true count, left-aligned
};

// Lines joined with E3h after each.
std::string QwkText(const std::vector<std::string>& lines);

// The message file: BBS ID block, then the messages; fill pads the last
// block of each text.
std::string ReplyMessageFile(const std::string& bbsId, const std::vector<ReplyMessage>& messages, char fill = ' ');

// Packs files (member name -> bytes) into a ZIP archive at archivePath.
void WriteZipArchive(const std::string& archivePath, const std::vector<std::pair<std::string, std::string>>& members);

// Puts NORDATST.REP holding NORDATST.MSG into the sample's C:\IN.
void PlaceReplyPacket(const SampleHost& host, const std::string& messageFile);

// The prepack upload of C:\IN\NORDATST.REP by JOHN DOE (option letters,
// "-" for none).
DoorRun RunPrepackUpload(const SampleHost& host, const std::string& options = "-",
                         const std::map<std::string, std::string>& extraEnv = {});

// The text of `gthost board` for a conference, its messages first..last.
std::string BoardReport(const SampleHost& host, const std::string& board, unsigned first = 0, unsigned last = 65535);

// The text of `gthost caller` for a host user: records, and membership of
// every conference.
std::string CallerReport(const SampleHost& host, const std::string& name);

// The report block of the message with this subject in the board, "" when
// there is none (or with "TWICE" when there are two).
std::string MessageWithSubject(const SampleHost& host, const std::string& board, const std::string& subject);
// The same in a report made once.
std::string MessageWithSubject(const std::string& report, const std::string& subject);

// Every board file (MESSAGE.CTL and GTMSGS texts) of the sample, by path.
std::string AllBoardFiles(const SampleHost& host);

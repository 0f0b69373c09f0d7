// The packet's message file and index files.
#include "qwk/messages_file.h"

#include <algorithm>

#include "common/text.h"
#include "qwk/block_pump.h"
#include "qwk/index_record.h"
#include "qwk/line_rules.h"
#include "qwk/qwk_header.h"
#include "session/door_session.h"
#include "session/fatal.h"
#include "session/log.h"
#include "terminal/terminal.h"

PacketFiles OpenPacket;

const char BannerText[] =
    "Produced by Qmail...Copyright (c) 1987 by Sparkware.  All Rights Reserved"
    "       Above for Compatibility with Qmail";
static_assert(sizeof(BannerText) - 1 == 114);

namespace {

void CreateRecordFile(DosFile& file, const std::string& name, uint32_t recordSize) {
  NoteFileName(DosFullPath(name));
  DosCreateRecords(file, name, recordSize);
  CheckIo();
}

void AddIndexEntry(DosFile& file, uint32_t& entries, uint32_t headerBlock, int conference) {
  IndexRecordBytes record = EncodeIndexRecord(headerBlock, conference);
  DosWriteRecord(file, record.data());
  CheckIo();
  ++entries;
}

void CloseIndex(DosFile& file, const std::string& name, uint32_t entries) {
  if (!DosIsOpen(file)) return;
  DosClose(file);
  CheckIo();
  if (entries == 0) {
    DosDeleteFile(name);
    CheckIo();
  }
}

void RewriteBlock(uint32_t position, const uint8_t* block) {
  DosSeekRecord(OpenPacket.Messages, position);
  CheckIo();
  DosWriteRecord(OpenPacket.Messages, block);
  CheckIo();
  DosSeekRecord(OpenPacket.Messages, OpenPacket.MessageBlocks);
  CheckIo();
}

// The notice that stands for a missing text, shown and logged.
std::string CorruptedNotice(const TextReader& reader) {
  std::string notice = "CORRUPTED [" + reader.TriedPath + "]";
  if (reader.Mode == TextMode::Packed) notice += " " + reader.Marker;
  LogLine(notice);
  Print(Ansi.Bold + Ansi.Red + notice + Ansi.Reset + Ansi.LineEnd);
  return notice;
}

}  // namespace

void StartMessagesFile() {
  CreateRecordFile(OpenPacket.Messages, MessagesFileName, QwkBlockSize);
  OpenPacket.MessageBlocks = 0;
  uint8_t banner[QwkBlockSize];
  std::fill(std::begin(banner), std::end(banner), ' ');
  std::copy_n(BannerText, sizeof(BannerText) - 1, banner);
  AppendMessagesBlock(banner);
}

void AppendMessagesBlock(const uint8_t* block) {
  DosWriteRecord(OpenPacket.Messages, block);
  CheckIo();
  ++OpenPacket.MessageBlocks;
}

void CloseMessagesFile() {
  if (DosIsOpen(OpenPacket.Messages)) DosClose(OpenPacket.Messages);
}

void StartIndex(int conference) {
  OpenPacket.ConferenceIndexName = IndexFileName(conference);
  OpenPacket.ConferenceEntries = 0;
  CreateRecordFile(OpenPacket.ConferenceIndex, OpenPacket.ConferenceIndexName,
                   IndexLayout::RecordSize);
}

void FinishIndex() {
  CloseIndex(OpenPacket.ConferenceIndex, OpenPacket.ConferenceIndexName,
             OpenPacket.ConferenceEntries);
}

void StartPersonalIndex() {
  OpenPacket.PersonalEntries = 0;
  CreateRecordFile(OpenPacket.PersonalIndex, PersonalIndexName, IndexLayout::RecordSize);
}

void FinishPersonalIndex() {
  CloseIndex(OpenPacket.PersonalIndex, PersonalIndexName, OpenPacket.PersonalEntries);
}

void WriteMessage(int conference, const MessageHeader& host, bool personal, uint16_t logical,
                  TextReader& reader) {
  QwkHeader qwk = QwkHeaderFromHost(host, conference, Session.QwkUserName);
  qwk.QwkLogical = logical;
  uint32_t position = OpenPacket.MessageBlocks;
  uint8_t block[QwkBlockSize];
  EncodeQwkHeader(qwk, block);
  AppendMessagesBlock(block);

  AddIndexEntry(OpenPacket.ConferenceIndex, OpenPacket.ConferenceEntries, position + 1, conference);
  if (personal) {
    AddIndexEntry(OpenPacket.PersonalIndex, OpenPacket.PersonalEntries, position + 1, conference);
  }

  BlockPump pump;
  StartBlocks(pump, AppendMessagesBlock);
  LineRules rules;
  if (OpenText(reader, host.Number)) {
    std::string line;
    std::string bytes;
    while (ReadTextLine(reader, line)) {
      bytes.clear();
      if (ConvertLine(rules, line, bytes)) PumpBytes(pump, bytes);
    }
    CloseText(reader);
  } else {
    PumpBytes(pump, CorruptedNotice(reader));
  }
  uint32_t textBlocks = FinishBlocks(pump);

  qwk.QwkBlocks = IntToText(textBlocks + 1);
  if (rules.TearLineSeen) qwk.QwkNetTag = '*';
  EncodeQwkHeader(qwk, block);
  RewriteBlock(position, block);
}

void ClosePacketFiles() {
  CloseMessagesFile();
  if (DosIsOpen(OpenPacket.ConferenceIndex)) DosClose(OpenPacket.ConferenceIndex);
  if (DosIsOpen(OpenPacket.PersonalIndex)) DosClose(OpenPacket.PersonalIndex);
}

// The packet's message file and index files.
#include "qwk/messages_file.h"

#include <algorithm>

#include "common/text.h"
#include "qwk/block_pump.h"
#include "qwk/index_record.h"
#include "qwk/line_rules.h"
#include "qwk/qwk_header.h"
#include "session/close_file.h"
#include "session/door_session.h"
#include "session/fatal.h"
#include "session/log.h"
#include "terminal/terminal.h"

// Writes the packet's message file and its indexes through record buffers, all held in the one
// shared OpenPacket. MESSAGES.DAT must be started before messages are written, since its banner
// moves the block counter that gives each header its position. WriteMessage needs the conference
// index started too, and the personal one for a personal message. It appends a provisional header,
// pumps the converted text behind it and then replaces the header, because the block count is
// known only at the end. Finishing flushes the buffers, while ClosePacketFiles drops what they
// still hold.
PacketFiles OpenPacket;

namespace {
// The bool exists only so that the registration runs during static initialisation; the hook puts
// OpenPacket back to its default state.
[[maybe_unused]] const bool OpenPacketReset = AddRecordReset([] { OpenPacket = PacketFiles{}; });
}  // namespace

const char BannerText[] =
    "Produced by Qmail...Copyright (c) 1987 by Sparkware.  All Rights Reserved"
    "       Above for Compatibility with Qmail";
// sizeof counts the closing NUL, hence the minus one. The 114 characters leave 14 blanks in the
// 128-byte banner block.
static_assert(sizeof(BannerText) - 1 == 114);

namespace {

void CreateRecordFile(DosFile& file, const std::string& name, uint32_t recordSize) {
  NoteFileName(DosFullPath(name));
  CheckIo(DosCreateRecords(file, name, recordSize));
}

// Records held before a write: 64 KB of blocks, 1280 bytes of index.
constexpr uint32_t BlocksBuffered = 512;
constexpr uint32_t IndexEntriesBuffered = 256;

// The count kept here decides in CloseIndex whether the file stays, so entries must be added
// through this function.
void AddIndexEntry(RecordBuffer& out, uint32_t& entries, uint32_t headerBlock, int conference) {
  IndexRecordBytes record = EncodeIndexRecord(headerBlock, conference);
  AddRecord(out, record.data());
  ++entries;
}

void StartIndexFile(DosFile& file, RecordBuffer& out, const std::string& name) {
  CreateRecordFile(file, name, IndexLayout::RecordSize);
  StartRecordBuffer(out, file, IndexLayout::RecordSize, IndexEntriesBuffered, 0);
}

// An index that is not open is left alone. Otherwise the order matters: the buffered entries go
// out while the file is open, and an empty file is deleted only after it is closed.
void CloseIndex(DosFile& file, RecordBuffer& out, const std::string& name, uint32_t entries) {
  if (!DosIsOpen(file)) return;
  FlushRecords(out);
  CheckIo(DosClose(file));
  if (entries == 0) {
    CheckIo(DosDeleteFile(name));
  }
}

// The notice that stands for a missing text, shown and logged.
std::string CorruptedNotice(const TextReader& reader) {
  // Built from what the failed OpenText left in the reader. Only packed texts have a marker to
  // look for, so only they name one.
  std::string notice = "CORRUPTED [" + reader.TriedPath + "]";
  if (reader.Mode == TextMode::Packed) notice += " " + reader.Marker;
  LogLine(notice);
  Print(Ansi.Bold + Ansi.Red + notice + Ansi.Reset + Ansi.LineEnd);
  return notice;
}

}  // namespace

void StartMessagesFile() {
  CreateRecordFile(OpenPacket.Messages, MessagesFileName, QwkBlockSize);
  StartRecordBuffer(OpenPacket.MessagesOut, OpenPacket.Messages, QwkBlockSize, BlocksBuffered, 0);
  // The counter is cleared before the banner is appended, so it stands at 1 afterwards and the
  // first header gets block number 2 in the index.
  OpenPacket.MessageBlocks = 0;
  uint8_t banner[QwkBlockSize];
  std::fill(std::begin(banner), std::end(banner), ' ');
  std::copy_n(BannerText, sizeof(BannerText) - 1, banner);
  AppendMessagesBlock(banner);
}

void AppendMessagesBlock(const uint8_t* block) {
  AddRecord(OpenPacket.MessagesOut, block);
  ++OpenPacket.MessageBlocks;
}

void CloseMessagesFile() {
  if (!DosIsOpen(OpenPacket.Messages)) return;
  FlushRecords(OpenPacket.MessagesOut);
  CheckIo(DosClose(OpenPacket.Messages));
}

void StartIndex(int conference) {
  OpenPacket.ConferenceIndexName = IndexFileName(conference);
  OpenPacket.ConferenceEntries = 0;
  StartIndexFile(OpenPacket.ConferenceIndex, OpenPacket.ConferenceIndexOut,
                 OpenPacket.ConferenceIndexName);
}

void FinishIndex() {
  CloseIndex(OpenPacket.ConferenceIndex, OpenPacket.ConferenceIndexOut,
             OpenPacket.ConferenceIndexName, OpenPacket.ConferenceEntries);
}

void StartPersonalIndex() {
  OpenPacket.PersonalEntries = 0;
  StartIndexFile(OpenPacket.PersonalIndex, OpenPacket.PersonalIndexOut, PersonalIndexName);
}

void FinishPersonalIndex() {
  CloseIndex(OpenPacket.PersonalIndex, OpenPacket.PersonalIndexOut, PersonalIndexName,
             OpenPacket.PersonalEntries);
}

void WriteMessage(int conference, const MessageHeader& host, bool personal, uint16_t logical,
                  uint16_t reference, TextReader& reader) {
  // The count of blocks so far is the 0-based record number of the header about to be added. The
  // index numbers blocks from 1, hence position + 1 below: with only the banner written, position
  // is 1 and the entry says 2.
  uint32_t position = OpenPacket.MessageBlocks;
  uint8_t block[QwkBlockSize];
  EncodeHostHeader(host, conference, Session.QwkUserName, logical, reference, block);
  AppendMessagesBlock(block);

  AddIndexEntry(OpenPacket.ConferenceIndexOut, OpenPacket.ConferenceEntries, position + 1,
                conference);
  if (personal) {
    AddIndexEntry(OpenPacket.PersonalIndexOut, OpenPacket.PersonalEntries, position + 1, conference);
  }

  BlockPump pump;
  StartBlocks(pump, AppendMessagesBlock);
  LineRules rules;
  if (OpenText(reader, host.Number)) {
    std::string_view line, text;
    while (ReadTextLine(reader, line)) {
      // text may be a view of line or of LineScratch, so it has to be pumped before the next line
      // is read or converted.
      if (!ConvertLine(rules, line, OpenPacket.LineScratch, text)) continue;
      PumpLine(pump, text, QwkLineEnd);
    }
    CloseText(reader);
  } else {
    // The notice goes in as bare bytes, without the E3h that follows a converted line.
    PumpBytes(pump, CorruptedNotice(reader));
  }
  uint32_t textBlocks = FinishBlocks(pump);

  // The size counts the header too: 600 text blocks give 601. block still holds the header encoded
  // above, so only the size and the net tag change.
  EncodeQwkSize(textBlocks + 1, rules.TearLineSeen ? '*' : ' ', block);
  // The header may already have left the buffer when the text is long, so it is replaced by its
  // record number rather than in memory here.
  ReplaceRecord(OpenPacket.MessagesOut, position, block);
}

// Buffered records are dropped before the files are closed. The files stay in the folder, and the
// counters stay as they are until the next start call resets them.
void ClosePacketFiles() {
  DropRecords(OpenPacket.MessagesOut);
  DropRecords(OpenPacket.ConferenceIndexOut);
  DropRecords(OpenPacket.PersonalIndexOut);
  for (DosFile* file : {&OpenPacket.Messages, &OpenPacket.ConferenceIndex, &OpenPacket.PersonalIndex}) {
    CloseIfOpen(*file);
  }
}

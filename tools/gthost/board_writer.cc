// Writing a host message board with its texts and user files.
#include "tools/gthost/board_writer.h"

#include <algorithm>
#include <cstdio>
#include <map>
#include <stdexcept>

#include "tools/gthost/hash_index.h"
#include "tools/gthost/host_files.h"
#include "tools/gthost/name_hash.h"

namespace gthost {

namespace {

std::string FiveDigits(unsigned n) {
  char buf[16];
  // Short numbers are padded, 12 to "00012"; the buffer has room for the ten digits of the largest
  // 32-bit number.
  std::snprintf(buf, sizeof buf, "%05u", n);
  return buf;
}

// Division by ten rounded up: 1 to 10 give file 1, 11 to 20 give file 2.
unsigned PackedFileNumber(unsigned m) { return (m + 9) / 10; }

std::uint32_t UserNumberOf(const std::vector<UserRef>& users, const std::string& name) {
  // Names match without regard to ASCII case and the first match wins. An unknown name stops the
  // writing instead of leaving a record with a made-up user number.
  for (const UserRef& u : users)
    if (UpperAscii(u.name) == UpperAscii(name)) return u.number;
  throw std::runtime_error("board member is not a user: " + name);
}

void WriteUserFiles(const std::string& folder, const BoardSpec& board, const std::vector<UserRef>& users) {
  // Record 0 is a blank one, so member records count from 1 and record n starts at n *
  // kUserMsgRecordSize.
  Bytes ctl(kUserMsgRecordSize, 0);
  Bytes idx = MakeEmptyIndex(kBoardIndexRecords);
  unsigned record = 0;
  for (const BoardMemberSpec& m : board.members) {
    ++record;
    const unsigned hash = HostNameHash(m.name);
    const Bytes rec = EncodeMember(BoardMember{m.gone ? 1u : 0u, m.lastRead, UserNumberOf(users, m.name), hash,
                                               m.pending ? 1u : 0u});
    ctl.insert(ctl.end(), rec.begin(), rec.end());
    const int slot = InsertKey(idx, hash, record);
    if (slot < 0) throw std::runtime_error("board index full: " + board.folder);
    // A member who left is first inserted like the others, which finds the slot for the hash. That
    // slot is then rewritten as gone, with hash and record number kept.
    if (m.gone) WriteSlot(idx, static_cast<unsigned>(slot), IndexSlot{1, 0, hash, record});
  }
  // The header holds the number of the last record, 0 for a board without members.
  Put16(idx, kIndexHeaderLastRecord, record);
  WriteBytes(JoinPath(folder, "USER_MSG.CTL"), ctl);
  // The stamp follows the write, because writing sets the file time anew.
  SetStamp(JoinPath(folder, "USER_MSG.CTL"), kOldStamp);
  // This flag wins over userFiles: with both set there is still no index.
  if (board.userCtlOnly) return;
  WriteBytes(JoinPath(folder, "USER_MSG.IDX"), idx);
  SetStamp(JoinPath(folder, "USER_MSG.IDX"), kOldStamp);
}

void WriteWelcome(const std::string& folder, const BoardSpec& board) {
  if (board.welcome.empty()) return;
  WriteLines(JoinPath(folder, "WELCOME.BBS"), board.welcome);
  std::vector<std::string> colour;
  // Each line sets bright cyan and resets it at its end, so the colour does not run on into what
  // is shown next.
  for (const std::string& line : board.welcome) colour.push_back("\x1b[1;36m" + line + "\x1b[0m");
  WriteLines(JoinPath(folder, "WELCOME.CBS"), colour);
  SetStamp(JoinPath(folder, "WELCOME.BBS"), kOldStamp);
  SetStamp(JoinPath(folder, "WELCOME.CBS"), kOldStamp);
}

}  // namespace

std::string PackedTextName(unsigned number) { return "GTMSGS\\" + FiveDigits(PackedFileNumber(number)) + ".MES"; }
std::string MessageTextName(unsigned number) { return "GTMSGS\\" + FiveDigits(number) + ".MSG"; }
std::string PackedMarker(unsigned number) {
  // Adding 9 instead of subtracting 1 avoids unsigned wraparound at 0. Message 11 gives (11 + 9) %
  // 10 = 0 and message 20 gives 9.
  return std::string("\x18SOM") + static_cast<char>('0' + (number + 9) % 10);
}

Bytes PackedTextFile(const BoardSpec& board, unsigned fileNumber) {
  std::vector<std::string> lines;
  for (std::size_t i = 0; i < board.messages.size(); ++i) {
    // A message's number comes from its place in the list. With baseNumber 8, index 0 is message 9
    // and index 2 is message 11, the first of file 2.
    const unsigned m = board.baseNumber + static_cast<unsigned>(i) + 1;
    // A missing text drops out with its marker but still uses up its number, so the markers after
    // it keep their digits.
    if (PackedFileNumber(m) != fileNumber || board.messages[i].textMissing) continue;
    lines.push_back(PackedMarker(m));
    lines.insert(lines.end(), board.messages[i].text.begin(), board.messages[i].text.end());
  }
  return LinesToBytes(lines);
}

unsigned AddMember(const std::string& root, const std::string& folder, const std::string& name,
                   std::uint32_t userNumber, unsigned lastRead, bool pending) {
  const std::string ctlPath = HostPath(root, folder + "\\USER_MSG.CTL");
  const std::string idxPath = HostPath(root, folder + "\\USER_MSG.IDX");
  // A missing file starts as one blank record, which makes the first member record 1, as in
  // WriteUserFiles.
  Bytes ctl = ReadBytes(ctlPath).value_or(Bytes(kUserMsgRecordSize, 0));
  Bytes idx = ReadBytes(idxPath).value_or(MakeEmptyIndex(kBoardIndexRecords));
  const unsigned hash = HostNameHash(name);
  const int slot = FindMemberSlot(idx, hash);
  if (slot < 0) throw std::runtime_error("no free slot in " + idxPath);
  const IndexSlot old = ReadSlot(idx, static_cast<unsigned>(slot));
  const Bytes rec = EncodeMember(BoardMember{0, lastRead, userNumber, hash, pending ? 1u : 0u});
  // Only a live slot with this hash means a member already. A gone slot with the same hash goes on
  // below and gets a new record at the end.
  if (old.hash == hash && old.gone == 0) {
    // A member already: the record gets the new last read and pending byte.
    if ((old.record + 1) * kUserMsgRecordSize > ctl.size()) throw std::runtime_error("record missing in " + ctlPath);
    // The check above ensures the whole record lies within the file. The slot already points here,
    // so the index need not be written.
    std::copy(rec.begin(), rec.end(), ctl.begin() + old.record * kUserMsgRecordSize);
    WriteBytes(ctlPath, ctl);
    return old.record;
  }
  // The blank record counts too, so the number of whole records is the next free number: a blank
  // one and three members give record 4.
  const unsigned record = static_cast<unsigned>(ctl.size() / kUserMsgRecordSize);
  // Cuts off a partial record at the end, which would otherwise shift the new one away from record
  // * kUserMsgRecordSize.
  ctl.resize(record * kUserMsgRecordSize);
  ctl.insert(ctl.end(), rec.begin(), rec.end());
  WriteSlot(idx, static_cast<unsigned>(slot), IndexSlot{0, 0, hash, record});
  Put16(idx, kIndexHeaderLastRecord, record);
  // The record is written before the index that points to it, so a failure between the two leaves
  // no slot naming an absent record.
  WriteBytes(ctlPath, ctl);
  WriteBytes(idxPath, idx);
  return record;
}

void WriteBoard(const std::string& root, const BoardSpec& board, const std::vector<UserRef>& users, TextMode mode) {
  const std::string folder = HostPath(root, board.folder);
  MakeFolders(JoinPath(folder, "GTMSGS"));

  // The control record comes first, so message baseNumber + 1 is record 1 of the file.
  Bytes ctl = EncodeControlRecord(board.baseNumber);
  std::map<unsigned, bool> packedFiles;  // file number -> holds any text
  for (std::size_t i = 0; i < board.messages.size(); ++i) {
    const unsigned m = board.baseNumber + static_cast<unsigned>(i) + 1;
    if (m > 0xFFFF) throw std::runtime_error("message number above 65535 in " + board.folder);
    // A copy, so that filling in the number leaves the caller's board as it was.
    MessageHeader h = board.messages[i].header;
    h.number = m;
    const Bytes rec = EncodeMessage(h);
    ctl.insert(ctl.end(), rec.begin(), rec.end());
    // The entry starts as false and turns true with the first text present. With baseNumber 8,
    // messages 9 and 10 share entry 1 and message 11 opens entry 2.
    packedFiles[PackedFileNumber(m)] |= !board.messages[i].textMissing;
    if (mode != TextMode::Packed && !board.messages[i].textMissing) {
      const std::string path = JoinPath(folder, "GTMSGS/" + FiveDigits(m) + ".MSG");
      WriteLines(path, board.messages[i].text);
      SetStamp(path, kOldStamp);
    }
  }
  WriteBytes(JoinPath(folder, "MESSAGE.CTL"), ctl);
  SetStamp(JoinPath(folder, "MESSAGE.CTL"), kOldStamp);

  if (mode != TextMode::PerMessage) {
    for (const auto& [file, hasText] : packedFiles) {
      if (!hasText) continue;  // every text of these ten is missing: so is the file
      const std::string path = JoinPath(folder, "GTMSGS/" + FiveDigits(file) + ".MES");
      WriteBytes(path, PackedTextFile(board, file));
      SetStamp(path, kOldStamp);
    }
  }
  // Either flag leads here; WriteUserFiles itself decides whether the index is written too.
  if (board.userFiles || board.userCtlOnly) WriteUserFiles(folder, board, users);
  WriteWelcome(folder, board);
}

}  // namespace gthost

// Writing and searching the host's user file and its index.
#include "tools/gthost/host_users.h"

#include <stdexcept>

#include "tools/gthost/hash_index.h"
#include "tools/gthost/host_files.h"
#include "tools/gthost/name_hash.h"

namespace gthost {

namespace {

std::string CtlPath(const std::string& root, const std::string& homeDir) {
  return HostPath(root, homeDir + "\\USER.CTL");
}
std::string IdxPath(const std::string& root, const std::string& homeDir) {
  return HostPath(root, homeDir + "\\USER.IDX");
}

// Record numbers count from 0, so record 1 of a file of 176-byte records is bytes 176 to 351. The
// check comes before the iterators are formed, which must not pass the end.
Bytes RecordAt(const Bytes& file, std::size_t size, unsigned record) {
  if ((record + 1) * size > file.size()) throw std::runtime_error("record past the end of the file");
  return Bytes(file.begin() + record * size, file.begin() + (record + 1) * size);
}

}  // namespace

// For 85 users, 85 + 42 = 127 still fits the standard size and gives 128. For 86 users, 129 slots
// are wanted, the next prime is 131, and the result is 132.
std::size_t UserIndexRecords(std::size_t users) {
  auto prime = [](std::size_t n) {
    for (std::size_t d = 2; d * d <= n; ++d)
      if (n % d == 0) return false;
    return true;
  };
  std::size_t slots = kUserIndexRecords - 1;
  if (users + users / 2 > slots) {
    slots = users + users / 2;
    while (!prime(slots)) ++slots;
  }
  // One record more than the slots, for the header of the index.
  return slots + 1;
}

// The list is taken by value, so the numbers are assigned to a copy and the caller's users keep
// theirs.
void WriteUsers(const std::string& root, const std::string& homeDir, std::vector<HostUser> users) {
  Bytes ctl(kUserRecordSize, 0);
  Bytes idx = MakeEmptyIndex(UserIndexRecords(users.size()));
  unsigned record = 0;
  for (HostUser& u : users) {
    ++record;
    // Must come before EncodeUser, which stores the number and seeds its filler with it.
    u.number = record;
    const Bytes rec = EncodeUser(u);
    ctl.insert(ctl.end(), rec.begin(), rec.end());
    // Both files are built in memory first, so a full index throws before either is touched.
    // Duplicate names are not looked for here, as AddUser does.
    if (InsertKey(idx, HostNameHash(u.name), record) < 0) throw std::runtime_error("USER.IDX is full");
  }
  Put16(idx, kIndexHeaderLastRecord, record);
  WriteBytes(CtlPath(root, homeDir), ctl);
  WriteBytes(IdxPath(root, homeDir), idx);
  // The stamps come last, since writing a file renews its time.
  SetStamp(CtlPath(root, homeDir), kOldStamp);
  SetStamp(IdxPath(root, homeDir), kOldStamp);
}

unsigned AddUser(const std::string& root, const std::string& homeDir, HostUser user) {
  std::optional<Bytes> ctl = ReadBytes(CtlPath(root, homeDir));
  std::optional<Bytes> idx = ReadBytes(IdxPath(root, homeDir));
  if (!ctl || !idx) throw std::runtime_error("no USER.CTL or USER.IDX in " + homeDir);
  if (FindHostUser(root, homeDir, user.name)) throw std::runtime_error("user exists: " + user.name);
  // Record 0 is included in the count, so the count is the next free number: with three users, 704
  // / 176 = 4.
  const unsigned record = static_cast<unsigned>(ctl->size() / kUserRecordSize);
  // A number given by the caller is kept and may then differ from the record number.
  if (user.number == 0) user.number = record;
  if (InsertKey(*idx, HostNameHash(user.name), record) < 0) throw std::runtime_error("USER.IDX is full");
  Put16(*idx, kIndexHeaderLastRecord, record);
  const Bytes rec = EncodeUser(user);
  // Drops an incomplete record at the end, so that the new one starts on its boundary.
  ctl->resize(record * kUserRecordSize);
  ctl->insert(ctl->end(), rec.begin(), rec.end());
  WriteBytes(CtlPath(root, homeDir), *ctl);
  WriteBytes(IdxPath(root, homeDir), *idx);
  return record;
}

std::optional<FoundUser> FindHostUser(const std::string& root, const std::string& homeDir, const std::string& name) {
  std::optional<Bytes> ctl = ReadBytes(CtlPath(root, homeDir));
  std::optional<Bytes> idx = ReadBytes(IdxPath(root, homeDir));
  if (!ctl || !idx) return std::nullopt;
  const std::string key = UpperAscii(name);
  const int slot = FindKey(*idx, HostNameHash(key), [&](unsigned record) {
    // An index entry that points past USER.CTL counts as no match, where RecordAt would throw.
    if ((record + 1) * kUserRecordSize > ctl->size()) return false;
    // Different names can share a 16-bit hash, so the stored name decides.
    return UpperAscii(DecodeUser(RecordAt(*ctl, kUserRecordSize, record)).name) == key;
  });
  if (slot < 0) return std::nullopt;
  const unsigned record = ReadSlot(*idx, static_cast<unsigned>(slot)).record;
  return FoundUser{record, static_cast<unsigned>(slot), DecodeUser(RecordAt(*ctl, kUserRecordSize, record))};
}

}  // namespace gthost

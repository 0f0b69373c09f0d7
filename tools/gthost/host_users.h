// The host's user file USER.CTL (176-byte records, see host_records.h) and its
// hashed index USER.IDX, written and searched as the host does.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "tools/gthost/host_records.h"

namespace gthost {

constexpr std::size_t kUserIndexRecords = 128;  // 127 slots: a prime, so a probe visits every slot

// Records of a USER.IDX for `users` users: 128, or more for a big host, so
// that the slots stay a prime count at least half again the users.
std::size_t UserIndexRecords(std::size_t users);

// Writes USER.CTL (record 0 unused, then the users in order) and USER.IDX
// into the DOS folder `homeDir`; the users' numbers are their record numbers.
void WriteUsers(const std::string& root, const std::string& homeDir, std::vector<HostUser> users);

// Appends a user to both files; returns the new record number.
unsigned AddUser(const std::string& root, const std::string& homeDir, HostUser user);

struct FoundUser {
  unsigned record = 0;  // record number in USER.CTL
  unsigned slot = 0;    // slot of USER.IDX that named it
  HostUser user;
};

// Looks a name up through USER.IDX as the door does (upper-cased name, probe
// sequence, name comparison on a hash match).
std::optional<FoundUser> FindHostUser(const std::string& root, const std::string& homeDir, const std::string& name);

}  // namespace gthost

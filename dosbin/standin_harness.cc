// The stand-ins' test helpers.
#include "dosbin/standin_harness.h"

#include <algorithm>
#include <cstdlib>
#include <dirent.h>
#include <fstream>
#include <iterator>
#include <sys/stat.h>

#include "dosbin/child_process.h"
#include "dosbin/staging.h"

void StandinTest::SetUp() {
  char pattern[] = "/tmp/dosbin-test-XXXXXX";
  ASSERT_NE(mkdtemp(pattern), nullptr);
  Root = pattern;
  setenv("NORDA_DRIVE_C", Root.c_str(), 1);
  unsetenv("NORDA_DOSBIN_TIMEOUT");
}

void StandinTest::TearDown() { RemoveTree(Root); }

std::string StandinTest::HostPath(const std::string& relative) const {
  return relative.empty() ? Root : Root + "/" + relative;
}

int RunStandin(const std::string& program, const std::vector<std::string>& args,
               const std::string& folder, double limitSeconds) {
  std::vector<std::string> argv = {std::string(DOSBIN_DIR) + "/" + program};
  argv.insert(argv.end(), args.begin(), args.end());
  pid_t pid = StartChild({argv, folder, -1, -1, 2});
  if (pid < 0) return -1;
  bool timedOut = false;
  int code = WaitChild(pid, limitSeconds, timedOut);
  return timedOut ? -1 : code;
}

std::string ReadBytes(const std::string& path) {
  // A file that cannot be opened reads as "", just like an empty one.
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void WriteBytes(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << bytes;
}

std::string RandomBytes(size_t count, uint32_t seed) {
  std::string bytes(count, '\0');
  // The odd multiplier maps different seeds to different states modulo 2^32. The added 1 lets seed
  // 0 start from state 1, since the shifts and XORs below would never leave state 0.
  uint32_t state = seed * 2654435761u + 1;
  for (char& c : bytes) {
    state ^= state << 13;
    state ^= state >> 17;
    state ^= state << 5;
    // The top byte of each new state is kept. From state 1 the first step gives 0x00042021, so the
    // first byte for seed 0 is 0.
    c = static_cast<char>(state >> 24);
  }
  return bytes;
}

std::vector<std::string> FolderEntries(const std::string& folder) {
  std::vector<std::string> names;
  DIR* dir = opendir(folder.c_str());
  if (dir == nullptr) return names;
  while (dirent* entry = readdir(dir)) {
    std::string name = entry->d_name;
    // Unlike DosVisibleFiles, this keeps folders, links and names that are not 8.3, so a staging
    // folder left behind shows up in a test.
    if (name != "." && name != "..") names.push_back(name);
  }
  closedir(dir);
  std::sort(names.begin(), names.end());
  return names;
}

// Makes the last component only; the parent must exist, and a failure is not reported.
void MakeFolder(const std::string& path) { mkdir(path.c_str(), 0755); }

void AppendU16(std::string& bytes, uint16_t value) {
  // Low byte first, whatever the host's byte order: 0x1234 appends 34 12.
  bytes.push_back(static_cast<char>(value & 0xFF));
  bytes.push_back(static_cast<char>(value >> 8));
}

void AppendU32(std::string& bytes, uint32_t value) {
  // Low half first, so 0x12345678 appends 78 56 34 12.
  AppendU16(bytes, static_cast<uint16_t>(value & 0xFFFF));
  AppendU16(bytes, static_cast<uint16_t>(value >> 16));
}

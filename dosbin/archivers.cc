// Packing and unpacking through staging folders, each tool under a time limit.
#include "dosbin/archivers.h"

#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <fstream>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "dosbin/arj_names.h"
#include "dosbin/child_process.h"
#include "dosbin/host_paths.h"
#include "dosbin/staging.h"
#include "dosbin/unpack_watch.h"
#include "platform/dos/dos.h"

namespace {

// Packing a large packet with the Java LZH archiver takes a while; unpacking
// a reply is quick, and a tool still busy then is stuck (arj spins for ever
// on some member names).
constexpr double PackSeconds = 600;
constexpr double UnpackSeconds = 120;

struct ToolSet {
  std::vector<std::string> Packer;    // program names, first found wins
  std::vector<std::string> Unpacker;
  const char* StagingName;            // the archive's name while it is made
};

ToolSet ToolsFor(ArchiveKind kind) {
  switch (kind) {
    case ArchiveKind::Zip: return {{"zip"}, {"unzip"}, "NORDA.zip"};
    case ArchiveKind::Arj: return {{"arj"}, {"arj"}, "NORDA.arj"};
    case ArchiveKind::Lzh: return {{"jlha", "lha"}, {"lhasa"}, "NORDA.lzh"};
  }
  return {};
}

// The host path of a DOS name, or "" with a message.
std::string HostPathOf(const std::string& dosPath) {
  std::string host = AbsoluteHostPath(dosPath);
  if (host.empty()) fprintf(stderr, "Path not found: %s\n", dosPath.c_str());
  return host;
}

std::vector<std::string> PackArguments(ArchiveKind kind, const std::string& program,
                                       const std::string& archive,
                                       const std::vector<std::string>& files) {
  std::vector<std::string> argv;
  switch (kind) {
    case ArchiveKind::Zip:
      // -9 and -o stand for PKZIP's -ex and -o; -D -X keep the members plain.
      argv = {program, "-q", "-9", "-o", "-j", "-D", "-X", archive, "--"};
      break;
    case ArchiveKind::Arj:
      argv = {program, "a", archive, "-e", "-y", "--"};
      break;
    case ArchiveKind::Lzh:
      argv = {program, "a", archive};
      break;
  }
  for (const std::string& name : files) {
    argv.push_back(kind == ArchiveKind::Lzh ? "./" + name : name);
  }
  return argv;
}

// The member count that "lhasa l" reports on its Total line, or -1.
int LzhMemberCount(const std::string& archive, const std::string& staging) {
  std::string listing = staging + "/list.txt";
  int out = open(listing.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  if (out < 0) return -1;
  std::string lister = FindProgram({"lhasa"});
  int code = lister.empty() ? -1 : RunTool({{lister, "l", archive}, "", -1, out, -1},
                                           ToolTimeLimit(UnpackSeconds));
  close(out);
  if (code != 0) return -1;
  std::ifstream text(listing);
  std::string line;
  int count = -1;
  while (std::getline(text, line)) {
    size_t total = line.find("Total");
    if (total != std::string::npos) count = atoi(line.c_str() + total + 5);
  }
  unlink(listing.c_str());
  return count;
}

bool IsNonEmptyFile(const std::string& path) {
  struct stat info{};
  return lstat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode) && info.st_size > 0;
}

// A copy of the ARJ reply with flat member names in a staging folder of its
// own (so it is no member of the unpacked files); "" when it is no archive.
std::string FlatArjCopy(const std::string& archive, std::string& copyFolder) {
  std::ifstream in(archive, std::ios::binary);
  std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::string flattened;
  if (!FlattenArjNames(bytes, flattened)) return "";
  copyFolder = MakeStagingFolder(".");
  if (copyFolder.empty()) return "";
  std::string copy = copyFolder + "/REPLY.ARJ";
  std::ofstream out(copy, std::ios::binary);
  out.write(flattened.data(), static_cast<std::streamsize>(flattened.size()));
  out.close();
  return out ? CurrentFolder() + "/" + copy : "";
}

}  // namespace

int PackCurrentFolder(ArchiveKind kind, const std::string& dosArchive) {
  std::string archive = HostPathOf(dosArchive);
  if (archive.empty()) return ArchiverFailed;
  // An archive of the same name stays until the new one replaces it whole,
  // and is no member of it.
  struct stat existing{};
  bool replacing = lstat(archive.c_str(), &existing) == 0;
  if (replacing && S_ISDIR(existing.st_mode)) {
    fprintf(stderr, "Cannot replace %s\n", dosArchive.c_str());
    return ArchiverFailed;
  }
  std::vector<std::string> files = DosVisibleFiles(".");
  std::erase_if(files, [&](const std::string& name) {
    struct stat info{};
    return replacing && lstat(name.c_str(), &info) == 0 && info.st_dev == existing.st_dev &&
           info.st_ino == existing.st_ino;
  });
  if (files.empty()) {
    fprintf(stderr, "Nothing to do!\n");
    return ArchiverFailed;
  }
  ToolSet tools = ToolsFor(kind);
  std::string program = FindProgram(tools.Packer);
  if (program.empty()) {
    fprintf(stderr, "%s not installed\n", tools.Packer.front().c_str());
    return ArchiverFailed;
  }
  // Made under the tool's own extension in a folder of its own, so that the
  // tool neither updates an old archive nor adds an extension to our name.
  std::string staging = MakeStagingFolder(HostFolderOf(archive));
  if (staging.empty()) return ArchiverFailed;
  std::string made = staging + "/" + tools.StagingName;
  ChildLaunch launch{PackArguments(kind, program, made, files), "", -1, -1, 2};
  int code = RunTool(launch, ToolTimeLimit(PackSeconds));
  bool good = code == 0 && IsNonEmptyFile(made);
  // jlha ends with 0 even when it left files out.
  if (good && kind == ArchiveKind::Lzh) {
    good = LzhMemberCount(made, staging) == static_cast<int>(files.size());
  }
  if (good) good = rename(made.c_str(), archive.c_str()) == 0;
  RemoveTree(staging);
  if (!good) {
    fprintf(stderr, "Archive %s not made (%s ended with %d)\n", dosArchive.c_str(),
            program.c_str(), code);
    return ArchiverFailed;
  }
  return ArchiverOk;
}

int UnpackIntoCurrentFolder(ArchiveKind kind, const std::string& dosArchive) {
  std::string archive = HostPathOf(dosArchive);
  if (archive.empty()) return ArchiverFailed;
  struct stat info{};
  if (stat(archive.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) {
    fprintf(stderr, "No such archive: %s\n", dosArchive.c_str());
    return ArchiverFailed;
  }
  ToolSet tools = ToolsFor(kind);
  std::string program = FindProgram(tools.Unpacker);
  if (program.empty()) {
    fprintf(stderr, "%s not installed\n", tools.Unpacker.front().c_str());
    return ArchiverFailed;
  }
  // arj is never shown a member name with folders in it.
  std::string copyFolder;
  if (kind == ArchiveKind::Arj) {
    archive = FlatArjCopy(archive, copyFolder);
    if (archive.empty()) {
      if (!copyFolder.empty()) RemoveTree(copyFolder);
      fprintf(stderr, "Archive %s is damaged\n", dosArchive.c_str());
      return ArchiverFailed;
    }
  }
  std::string staging = MakeStagingFolder(".");
  if (staging.empty()) return ArchiverFailed;
  std::vector<std::string> argv;
  switch (kind) {
    case ArchiveKind::Zip: argv = {program, "-o", "-j", "-qq", archive}; break;
    case ArchiveKind::Arj: argv = {program, "e", archive, "-y"}; break;
    case ArchiveKind::Lzh: argv = {program, "xifq", archive}; break;
  }
  DosUnpackBound bound = DosGivenUnpackBound();
  WatchedUnpack run = RunWatchedUnpack({argv, staging, -1, -1, 2}, bound, ToolTimeLimit(UnpackSeconds));
  // unzip and arj give 1 for warnings after a complete run.
  bool good = !run.PastBound && (run.ExitCode == 0 || (run.ExitCode == 1 && kind != ArchiveKind::Lzh));
  int moved = good ? MoveOutRegularFiles(staging, ".", kind == ArchiveKind::Lzh) : -1;
  RemoveTree(staging);
  if (!copyFolder.empty()) RemoveTree(copyFolder);
  if (run.PastBound) {
    fprintf(stderr, "Archive %s unpacks to more than %llu bytes or %u files: nothing unpacked\n",
            dosArchive.c_str(), static_cast<unsigned long long>(bound.Bytes), bound.Members);
    return DosUnpackBoundExitCode;
  }
  if (moved < 0) {
    fprintf(stderr, "Archive %s not unpacked (%s ended with %d)\n", dosArchive.c_str(),
            program.c_str(), run.ExitCode);
    return ArchiverFailed;
  }
  return ArchiverOk;
}

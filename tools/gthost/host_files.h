// File helpers of the host stand-in: whole-file reads and writes, CR LF text,
// fixed time stamps, and DOS paths of drive C: mapped into the sample folder.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "tools/gthost/le_bytes.h"

namespace gthost {

// A local date and time given to files, so that every run writes the same stamps.
struct FileStamp {
  int year = 1994, month = 6, day = 15, hour = 12, minute = 0;
};

// Files the sample treats as old (before any caller's last scan) and as new
// (after it, even for a caller whose last scan is today).
constexpr FileStamp kOldStamp{1993, 11, 2, 9, 30};
constexpr FileStamp kNewStamp{2035, 1, 1, 12, 0};

// Creates the folder and its parents; throws on failure.
void MakeFolders(const std::string& hostPath);

void WriteBytes(const std::string& hostPath, const Bytes& bytes);
void AppendBytes(const std::string& hostPath, const Bytes& bytes);
std::optional<Bytes> ReadBytes(const std::string& hostPath);
bool FileExists(const std::string& hostPath);

// Each line followed by CR LF.
void WriteLines(const std::string& hostPath, const std::vector<std::string>& lines);
// Lines of a text file, split at LF with a CR before it removed.
std::vector<std::string> ReadLines(const std::string& hostPath);
std::vector<std::string> SplitLines(const Bytes& bytes);
Bytes LinesToBytes(const std::vector<std::string>& lines);

void SetStamp(const std::string& hostPath, const FileStamp& stamp);

// Writes all n bytes to the descriptor, again after interruptions; false
// when the other side is gone.
bool WriteAll(int fd, const char* data, std::size_t n);

// The host path of a DOS path on drive C: (or of a host path given as is):
// each component is matched without regard to case against what exists,
// and components that do not exist yet are kept as written.
std::string HostPath(const std::string& root, const std::string& dosPath);

std::string JoinPath(const std::string& a, const std::string& b);
std::string AbsolutePath(const std::string& path);

}  // namespace gthost

// The host's control files by kind (USER.CTL, MESSAGE.CTL, USER_MSG.CTL and
// their indexes, FILES.CTL) and the one way the door opens them: the sharing
// retry, the full name noted for CheckIo, the open, the check.
#pragma once

#include <cstdint>
#include <string>

#include "platform/dos/dos.h"

// Kinds of ControlFileName.
constexpr int UserCtlFile = 1;
constexpr int MessageCtlFile = 2;
constexpr int UserMsgCtlFile = 3;
constexpr int UserMsgIdxFile = 4;
constexpr int UserIdxFile = 5;
constexpr int FilesCtlFile = 6;
constexpr int FilesIdxFile = 7;

// folder + "\USER.CTL" etc.; the folder alone for another kind.
std::string ControlFileName(const std::string& folder, int kind);

// In a multi-line installation, raises the DOS sharing retry count.
void SetShareRetry(int kind);

// Opens the control file of a kind in a folder as a record file, with the
// sharing retry and its full name noted for CheckIo; fatal when it fails.
void OpenControlFile(DosFile& file, const std::string& folder, int kind, uint32_t recordSize);

// Makes a record file whole when it is missing or too short to hold its
// header (headerSize bytes): its bytes appear at once or not at all, and of
// doors making it at once one makes it and the others use that file. The
// full name is noted for CheckIo; any failure but finding a file there is
// fatal. True when this door made it.
bool MakeControlFile(const std::string& name, const std::string& bytes, uint32_t headerSize);

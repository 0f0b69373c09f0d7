// The archivers behind PKZIP, PKUNZIP, ARJ and LHA: Info-ZIP zip and unzip,
// arj, jlha (making LZH) and lhasa (unpacking LZH).
#pragma once

#include <string>

enum class ArchiveKind { Zip, Arj, Lzh };

// Exit codes of the archiver stand-ins.
constexpr int ArchiverOk = 0;
constexpr int ArchiverFailed = 1;
constexpr int ArchiverBadCommandLine = 2;

// Makes the archive named by a DOS path from every file of the current
// folder that DOS can see. An archive of that name is replaced, never
// updated, and the archive comes out under exactly that name.
int PackCurrentFolder(ArchiveKind kind, const std::string& dosArchive);

// Extracts every regular member of the archive named by a DOS path into the
// current folder, member paths dropped, replacing files of the same name.
// Nothing is written outside the current folder; links, devices and folders
// are never let in. LZH member names come out upper-cased, as DOS has them.
int UnpackIntoCurrentFolder(ArchiveKind kind, const std::string& dosArchive);

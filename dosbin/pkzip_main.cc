// PKZIP.EXE: "-ex -o ARCHIVE" packs the current folder with Info-ZIP zip.
#include "dosbin/archiver_args.h"
#include "dosbin/archivers.h"
#include "dosbin/standin_log.h"

int main(int argc, char** argv) {
  LogCommandLine("PKZIP.EXE", argc, argv);
  std::string archive;
  if (!MatchesForm(argc, argv, {"-ex", "-o", ArchiveNameSlot}, archive)) {
    Say("usage: PKZIP -ex -o zipfile");
    return ArchiverBadCommandLine;
  }
  return PackCurrentFolder(ArchiveKind::Zip, archive);
}

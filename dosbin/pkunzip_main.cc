// PKUNZIP.EXE: "-o ARCHIVE" unpacks into the current folder with Info-ZIP unzip.
#include "dosbin/archiver_args.h"
#include "dosbin/archivers.h"
#include "dosbin/standin_log.h"

int main(int argc, char** argv) {
  LogCommandLine("PKUNZIP.EXE", argc, argv);
  std::string archive;
  if (!MatchesForm(argc, argv, {"-o", ArchiveNameSlot}, archive)) {
    Say("usage: PKUNZIP -o zipfile");
    return ArchiverBadCommandLine;
  }
  return UnpackIntoCurrentFolder(ArchiveKind::Zip, archive);
}

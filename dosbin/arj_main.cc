// ARJ.EXE: "a ARCHIVE -e" packs the current folder, "e ARCHIVE" unpacks
// into it, both with arj.
#include "dosbin/archiver_args.h"
#include "dosbin/archivers.h"
#include "dosbin/standin_log.h"

int main(int argc, char** argv) {
  LogCommandLine("ARJ.EXE", argc, argv);
  std::string archive;
  if (MatchesForm(argc, argv, {"a", ArchiveNameSlot, "-e"}, archive)) {
    return PackCurrentFolder(ArchiveKind::Arj, archive);
  }
  if (MatchesForm(argc, argv, {"e", ArchiveNameSlot}, archive)) {
    return UnpackIntoCurrentFolder(ArchiveKind::Arj, archive);
  }
  Say("usage: ARJ a archive -e | ARJ e archive");
  return ArchiverBadCommandLine;
}

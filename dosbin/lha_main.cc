// LHA.EXE: "a -u -m ARCHIVE" packs the current folder with jlha, "e ARCHIVE"
// unpacks into it with lhasa.
#include "dosbin/archiver_args.h"
#include "dosbin/archivers.h"
#include "dosbin/standin_log.h"

int main(int argc, char** argv) {
  LogCommandLine("LHA.EXE", argc, argv);
  std::string archive;
  if (MatchesForm(argc, argv, {"a", "-u", "-m", ArchiveNameSlot}, archive)) {
    return PackCurrentFolder(ArchiveKind::Lzh, archive);
  }
  if (MatchesForm(argc, argv, {"e", ArchiveNameSlot}, archive)) {
    return UnpackIntoCurrentFolder(ArchiveKind::Lzh, archive);
  }
  Say("usage: LHA a -u -m archive | LHA e archive");
  return ArchiverBadCommandLine;
}

// ARJ.EXE: "a ARCHIVE -e" packs the current folder, "e ARCHIVE" unpacks
// into it, both with arj.
#include "dosbin/archiver_args.h"
#include "dosbin/archivers.h"
#include "dosbin/standin_log.h"

int main(int argc, char** argv) {
  LogCommandLine("ARJ.EXE", argc, argv);
  ArchiverArgs args = SplitArchiverArgs(argc, argv);
  std::string command = args.Words.empty() ? "" : UpperWord(args.Words[0]);
  if (args.Words.size() == 2 && command == "A" && SwitchesAllowed(args, {"-E", "-Y"})) {
    return PackCurrentFolder(ArchiveKind::Arj, args.Words[1]);
  }
  if (args.Words.size() == 2 && command == "E" && SwitchesAllowed(args, {"-Y"})) {
    return UnpackIntoCurrentFolder(ArchiveKind::Arj, args.Words[1]);
  }
  Say("usage: ARJ a archive -e | ARJ e archive");
  return ArchiverBadCommandLine;
}

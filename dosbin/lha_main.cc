// LHA.EXE: "a -u -m ARCHIVE" packs the current folder with jlha, "e ARCHIVE"
// unpacks into it with lhasa.
#include "dosbin/archiver_args.h"
#include "dosbin/archivers.h"
#include "dosbin/standin_log.h"

int main(int argc, char** argv) {
  LogCommandLine("LHA.EXE", argc, argv);
  ArchiverArgs args = SplitArchiverArgs(argc, argv);
  std::string command = args.Words.empty() ? "" : UpperWord(args.Words[0]);
  if (args.Words.size() == 2 && command == "A" && SwitchesAllowed(args, {"-U", "-M"})) {
    return PackCurrentFolder(ArchiveKind::Lzh, args.Words[1]);
  }
  if (args.Words.size() == 2 && command == "E" && SwitchesAllowed(args, {})) {
    return UnpackIntoCurrentFolder(ArchiveKind::Lzh, args.Words[1]);
  }
  Say("usage: LHA a -u -m archive | LHA e archive");
  return ArchiverBadCommandLine;
}

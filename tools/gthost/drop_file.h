// The drop file GTUSER.BBS that the host writes for a caller before it starts
// the door: one line of blank-separated words after two leading characters:
//   first-name last-name flags speed terminal unused minutes limit start
// e.g. "1 JOHN DOE ZZ 38400,14400 ANSI 1 60 90 9:05". The sample's own drop
// file is a local one; a call over a line writes a remote speed.
#pragma once

#include <string>

namespace gthost {

struct DropFileOptions {
  std::string name = "JOHN DOE";  // a one-word name is followed by ";"
  std::string flags = "ZZ";       // "SY" sysop, "FR", "RC", "TB=..." time bank
  std::string speed = "LOCAL";    // "LOCAL", "2400" or "port,connect" such as "38400,14400"
  bool ansi = true;
  unsigned minutes = 60;
  unsigned limit = 90;
  std::string start;   // "9:05"; empty means the time of day when written
  std::string prefix = "1 ";  // the two characters the door skips
};

// The 31-character time-bank item for the flags word; the six numbers are the
// rates per 100 kB and per file, the deposits per reply and per download, and
// the deposit and deduction ceilings.
std::string TimeBankItem(unsigned per100Kb, unsigned perFile, unsigned perReply, unsigned perDownload,
                         unsigned depositCeiling, unsigned deductionCeiling);

// The caller of a call over a line: as the defaults, at 38400 with a 14400 connect.
DropFileOptions RemoteCaller();

std::string DropFileLine(const DropFileOptions& options);

// Writes GTUSER.BBS into the DOS folder `gtPath` under `root`.
void WriteDropFile(const std::string& root, const std::string& gtPath, const DropFileOptions& options);

}  // namespace gthost

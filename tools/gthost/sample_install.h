// `gthost make`: the complete sample installation of the host under one
// folder, which the door sees as drive C:. The README describes the layout.
#pragma once

#include <string>
#include <vector>

#include "tools/gthost/board_writer.h"
#include "tools/gthost/drop_file.h"
#include "tools/gthost/host_records.h"
#include "tools/gthost/sample_boards.h"

namespace gthost {

struct MakeOptions {
  bool singleLine = false;       // no LR key: control files in C:\GT, no PID_FILE.BBS
  TextMode textMode = TextMode::Both;
  bool tagList = true;           // write GT_TAG.LST with one tagged file
  std::string helpFile;          // NORDA.HLP to copy; empty: the project's help/NORDA.HLP
  std::string dosbinDir;         // stand-ins to link into C:\BIN; empty: dosbin/ beside this program
  std::string defaultNet = "LO";  // DN of NORDA.CNF; one no conference has leaves EU's netmail unrouted
  unsigned doorUsers = 0;        // callers of the door in NORDA.CTL; 0: no NORDA.CTL (the door makes it)
  unsigned users = 0;            // host users in all; beyond the sample's, "CALLER <nnnnn>" of level E
  SampleBoardOptions boards;
  DropFileOptions drop;
};

constexpr const char* kLinesDir = "C:\\GT\\LINES";
constexpr const char* kBinDir = "C:\\BIN";
constexpr unsigned kPidNodes = 5;  // PID records for nodes 0 .. 4

std::vector<HostUser> SampleUsers();

// The door's NORDA.CTL with `count` callers after its header record: none of
// them is a host user, none is free for a new caller, a few are online.
Bytes SampleDoorUsers(unsigned count);

// The DOS folder of the control files for the options given.
std::string SampleHomeDir(const MakeOptions& options);

// Writes everything under `root` (created when missing).
void MakeSample(const std::string& root, const MakeOptions& options);

// The environment a door run needs, as NAME=value pairs.
std::vector<std::pair<std::string, std::string>> DoorEnvironment(const std::string& root);

// The same as shell "export" lines.
std::string ExportLines(const std::string& root);

// Folder of this program (for build/norda and build/dosbin beside it).
std::string ProgramFolder();

}  // namespace gthost

// The outside programs the door runs (the archiver, the copy, a protocol),
// timed from inside its process: a benchmark linked with bench_outside has
// the linker send every DosExec call of the door through a wrapper that
// notes each run, from the call to its return, so the door's own time can
// be told from its programs'. The door's own clock for its children counts
// in hundredths of a second, too coarse for runs of a few milliseconds.
#pragma once

#include <string>
#include <vector>

struct OutsideRun {
  std::string Program;  // as the door named it
  double Seconds = 0;
};

// The runs of this process so far, in order.
struct OutsideProgramsRecord {
  std::vector<OutsideRun> Runs;
};
extern OutsideProgramsRecord OutsidePrograms;

// The seconds of all the runs so far.
double OutsideSeconds();

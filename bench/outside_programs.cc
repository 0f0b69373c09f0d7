// The wrapper in front of the door's DosExec (see bench/CMakeLists.txt).
#include "bench/outside_programs.h"

#include <cstdint>

#include "bench/bench_figures.h"

OutsideProgramsRecord OutsidePrograms;

double OutsideSeconds() {
  double seconds = 0;
  for (const OutsideRun& run : OutsidePrograms.Runs) seconds += run.Seconds;
  return seconds;
}

// The linker (--wrap) sends the door's calls of DosExec here, and the real
// one is __real_ of the same name.
extern "C" int __real__Z7DosExecRKNSt7__cxx1112basic_stringIcSt11char_traitsIcESaIcEEES6_Rt(
    const std::string& program, const std::string& tail, uint16_t& status);
extern "C" int __wrap__Z7DosExecRKNSt7__cxx1112basic_stringIcSt11char_traitsIcESaIcEEES6_Rt(
    const std::string& program, const std::string& tail, uint16_t& status) {
  double start = WallSeconds();
  int error = __real__Z7DosExecRKNSt7__cxx1112basic_stringIcSt11char_traitsIcESaIcEEES6_Rt(program, tail, status);
  OutsidePrograms.Runs.push_back({program, WallSeconds() - start});
  return error;
}

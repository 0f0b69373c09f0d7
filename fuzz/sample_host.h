// The sample host of the whole-session targets: made once a run of the
// fuzzer by the host stand-in's builder, held in memory, and put back onto
// drive C: before each input by rewriting only what the last input changed
// (a file whose inode or change time moved, a file or folder that is new or
// gone), so that an input costs a walk of the drive rather than a copy.
#pragma once

#include <functional>
#include <string>

#include "tools/gthost/sample_install.h"

// The stand-ins of the outside programs built beside the fuzz targets.
std::string BuiltDosbinFolder();

// The environment a door on the sample needs (PATH with the stand-ins'
// folder first), set for the drive's folder.
void UseSampleEnvironment();

// Makes the sample on first use (`options` then; `addFiles` may add files
// below the folder it is given before the sample is taken in), then makes
// drive C: exactly the sample again.
void RestoreSampleHost(const gthost::MakeOptions& options,
                       const std::function<void(const std::string&)>& addFiles = {});

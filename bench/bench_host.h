// The benchmarks' host: a sample installation made by gthost with a big
// board of generated messages, its environment taken over by this process.
#pragma once

#include <string>

// Runs "gthost make ROOT --big MESSAGES" with the further options and sets
// the environment it prints. False when gthost fails.
bool MakeBenchHost(const std::string& root, int messages, const std::string& options = "");

// Readies this process for a prepack download in the host made at `root`
// ("- C: XXD-JOHN DOE C:\OUT"): C:\OUT made, the host folder the working
// one, the machine reset and no keys to come. False when the folder is not there.
bool ReadyPrepackDownload(const std::string& root);

// The benchmarks' host: a sample installation made by gthost with a big
// board of generated messages, its environment taken over by this process.
#pragma once

#include <string>

// Runs "gthost make ROOT --big MESSAGES" with the further options and sets
// the environment it prints. False when gthost fails.
bool MakeBenchHost(const std::string& root, int messages, const std::string& options = "");

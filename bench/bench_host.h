// The benchmarks' host: a sample installation made by gthost with a big
// board of generated messages, its environment taken over by this process.
#pragma once

#include <functional>
#include <string>
#include <vector>

// Runs "gthost make ROOT --big MESSAGES" with the further options and sets
// the environment it prints. False when gthost fails.
bool MakeBenchHost(const std::string& root, int messages, const std::string& options = "");

// Sets the environment of the host made at `root` again ("gthost env"), for
// a process that works on one of several hosts. False when gthost fails.
bool UseBenchHost(const std::string& root);

// A host for a prepack download of the whole big board: JOHN DOE a member
// of it with nothing read, and the sysop's per-conference and per-packet
// limits and his own raised so every message goes in, his packets in the
// format given (Z, A or L); then readied as ReadyPrepackDownload does.
bool MakeDownloadHost(const std::string& root, int messages, char compression);

// Readies this process for a prepack download in the host made at `root`
// ("- C: XXD-JOHN DOE C:\OUT"): C:\OUT made, the host folder the working
// one, the machine reset and no keys to come. False when the folder is not there.
bool ReadyPrepackDownload(const std::string& root);

// A host kept as it was made, so that every run of the door on it starts
// from the same files: a copy beside it, and the files a run changes or
// makes, learnt from a first run.
struct HostKeeper {
  std::string Root, Copy;
  std::vector<std::string> Changed;  // relative to Root: put back from Copy, or removed when Copy has none
};
// Copies the host; false when it could not.
bool KeepHost(HostKeeper& keeper, const std::string& root);
// Runs `trial` (which may run the door on the host), then notes what it changed.
void LearnChanges(HostKeeper& keeper, const std::function<void()>& trial);
// Puts the host back as it was made.
void RestoreHost(const HostKeeper& keeper);
// Removes the host and its copy.
void RemoveHost(const HostKeeper& keeper);

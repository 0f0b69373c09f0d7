// The benchmarks' host: a sample installation made by gthost with a big
// board of generated messages, its environment taken over by this process.
#pragma once

#include <functional>
#include <map>
#include <set>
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

// One run of the whole door (build/norda) as the BBS starts it, in the host
// made at `root` with its environment, the words after the program's name
// as given and `keys` on its standard input: its seconds from its start to
// its end, -1 when it did not end with 0.
double TimedDoorProcess(const std::string& root, const std::vector<std::string>& words,
                        const std::string& keys = "");

// A host kept as it was made, so that every run of the door on it starts
// from the same files: what a run changes is learnt from a trial run on a
// host made alike, and kept, and put back before each run.
struct HostChanges {
  std::vector<std::string> Files;    // relative to the host: written over or removed
  std::vector<std::string> Folders;  // and folders that gained files or folders
};
// Runs `trial` (which may run the door on the host at `root`), then gives
// what it changed there.
HostChanges LearnChanges(const std::string& root, const std::function<void()>& trial);
// Adds what `more` changed to `changes`.
void AddChanges(HostChanges& changes, const HostChanges& more);

struct HostKeeper {
  std::string Root;
  std::map<std::string, std::string> Files;            // the bytes of each as made
  std::map<std::string, std::set<std::string>> Folders;  // the names in each as made
};
// Keeps what the changes would alter of the host at `root` (the bytes of
// each file, the names in each folder).
void KeepHost(HostKeeper& keeper, const std::string& root, const HostChanges& changes);
// Puts the host back as it was made: the files' bytes, and nothing in the
// folders that was not there.
void RestoreHost(const HostKeeper& keeper);

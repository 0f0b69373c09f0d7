// A fuzz target of one reader of outside input. Each *_fuzz.cc file defines
// Target; the harness (fuzz_harness.cc) gives it a fresh drive C: for every
// input, writes the input there as the target's files, runs the reader with
// the session records cleared, lets the door end through its fatal path, and
// has the target check what the run left.
//
// An input for several files holds them one after another, separated by
// FileSeparator, so that a mutation can reach one file or the next.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

inline const std::string FileSeparator = "\n@@next-file@@\n";

struct FuzzTarget {
  // The files the input becomes, below drive C:'s folder ("GT/GT.CNF");
  // none for a reader of bytes, which takes FuzzInput(). An empty name is a
  // part of the input that is no file (a name the reader is asked for, the
  // text it is given): the reader takes it with FuzzPart().
  std::vector<std::string> Files;
  // Seeds: each entry one file per Files entry, below the folder that
  // fuzz/make_seeds.sh fills (a sample host, its packet unpacked in PACKET/).
  std::vector<std::vector<std::string>> Seeds;
  // Sets the session up as the reader expects it (the default: a local
  // caller JOHN DOE, every host folder C:\GT); may write fixture files.
  std::function<void()> Prepare;
  // The reader. Refusals end the door; the harness catches the program end.
  std::function<void()> Read;
  // Puts drive C: in order for the next input in place of emptying it (a
  // target on a whole sample host restores only what the last input changed).
  std::function<void()> MakeDrive;
  // Looks at what the reader left, however it ended; a fault aborts the run.
  std::function<void()> Check;
};

extern const FuzzTarget Target;

// The whole input of the run.
const std::string& FuzzInput();
// Part k of the input, as cut for Files[k].
const std::string& FuzzPart(size_t k);

// Writes a fixture file below drive C:'s folder.
void WriteDriveFile(const std::string& relative, const std::string& bytes);

// Keys the reader will find at the keyboard; input ends after them.
void TypeAhead(const std::string& keys);

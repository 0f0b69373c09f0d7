// Staging folders for the tools: a fresh folder inside the target folder,
// from which only regular files come out, flat and under their own names.
#pragma once

#include <functional>
#include <string>
#include <sys/stat.h>
#include <vector>

// Makes a new empty folder ".norda-XXXXXX" inside parent (not a DOS name, so
// the door never sees it). Returns its host path, or "" on failure.
std::string MakeStagingFolder(const std::string& parent);

// Removes a folder and everything below it without following links.
void RemoveTree(const std::string& folder);

// Calls visit for every entry below folder, depth first, a folder before
// what it holds; links are given, never followed.
void ForEachEntryBelow(const std::string& folder,
                       const std::function<void(const std::string& path, const struct stat& info)>& visit);

// Moves every regular, singly linked file found anywhere below staging into
// target, under its flat name (upper-cased when asked), replacing an entry of
// the same name in any case. Links, devices, pipes and folders never leave
// staging. Returns the number moved, or -1 when a move failed.
int MoveOutRegularFiles(const std::string& staging, const std::string& target, bool upperCase);

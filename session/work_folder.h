// The work folder's files: each subsystem's closer of the files it may hold
// there, and the cleaning that start-up, a packet build and leaving share.
#pragma once

#include <cstdint>
#include <string>

// Closes the files the door may hold for the work folder or a board and
// deletes the packet's working files; all errors are ignored.
void CleanWorkDirectory();

// Empties the current folder (the work directory at start-up) of whatever
// an earlier run left there, foreign files and a dead unpacker's folders
// too. Returns the number of entries removed.
uint32_t EmptyWorkDirectory();

// Registers a procedure that closes a subsystem's open files; called by
// CleanWorkDirectory (the packet writer, the message base and the stores
// register theirs). A closer registered before is not added again.
void AddWorkFileCloser(void (*closer)());

// Deletes the files of the current folder that match the DOS pattern
// (archive and read-only files too); errors are ignored.
void DeleteMatching(const std::string& pattern);

// The packet's companion files, made in the work folder after the message
// scan in this order: net-status flags, DOOR.ID, WELCOME, NEWS, GOODBYE,
// NEWFILES.DAT, the BLT-0 bulletins, CONTROL.DAT and the pointer file.
#pragma once

#include <array>
#include <cstdint>
#include <string>

// Which screens went in, for CONTROL.DAT.
struct CompanionState {
  bool WelcomeAdded = false;
  bool NewsAdded = false;
  bool GoodbyeAdded = false;
};
extern CompanionState CompanionFlags;

constexpr int NetStatusBlocks = 4;
constexpr int NetStatusBlockSize = 128;
using NetStatusBlock = std::array<uint8_t, NetStatusBlockSize>;

// Block k: byte i is 1 when conference 128k + i belongs to one of the
// caller's net-status networks.
NetStatusBlock NetStatusFlags(int k);

// Adds blocks 3, 2, 1, 0 to MESSAGES.DAT, closes it, and writes NETFLAGS.DAT
// with blocks 0..3.
void AddNetStatus();
void WriteDoorId();
void AddWelcome();
void AddNews();
void AddGoodbye();
void NewFileScan();
void BulletinScan();
void WriteControlDat();
void WritePointerFile();

// Line 6 of CONTROL.DAT: the build's date and time, MM-DD-YYYY,HH:MM:00.
std::string ControlDateLine();
// True when a packed DOS time stamp is later than the caller's LastScanTime.
bool NewerThanLastScan(uint32_t stamp);

// A caller on the door's serial line, for whole-program tests: the door runs
// on a sample host with COM1 on a pty whose master is the caller's side.
#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

#include "tests/program_runner.h"

// The end of the main menu's prompt, and of the ready notice before a
// transfer.
const std::string MenuPrompt = "\x1b[36mQ\x1b[33m)uit: \x1b[0m";
const std::string ReadyText = "] to abort.";
// The sample's caller, on a line at 38400 with a 14400 connection.
const std::vector<std::string> RemoteCaller = {"--speed", "38400,14400"};

struct Line {
  pid_t Door = -1;
  int Caller = -1;    // pty master
  int Keyboard = -1;  // the door's standard input, open and empty
  std::string Received;  // every byte the caller got
  pid_t Relay = -1;      // the caller's telnet program, on a telnet call
};

// Starts "norda - C:" on the sample host with its line on a new pty; the
// local screen is dumped to Root/screen.txt at the end. Variables of
// extraEnv are added to the host's; the door's standard output and error go
// to the file `output` ("" for none).
Line StartDoorOnLine(const SampleHost& host, const std::map<std::string, std::string>& extraEnv = {},
                     const std::string& output = "");

// A call as the BBS makes it: `gthost call --node N --hangup-at-eof` with
// the door's line on a pty that gthost holds, the caller's side a socket
// joined to gthost's standard input and output. The door's exit code is
// gthost's; gthost's standard error goes to Root/gthost<N>.err. Closing
// Caller is the caller dropping the line.
Line StartCallOnHost(const SampleHost& host, unsigned node, const std::vector<std::string>& callerOptions);

// The same call over a loopback TCP connection: `gthost call --node N --tcp 0`
// speaks telnet to Debian's telnet program (8-bit, no escape character),
// whose standard input and output are the caller's side. The door's local
// keyboard is Keyboard.
Line StartTelnetCallOnHost(const SampleHost& host, unsigned node, const std::vector<std::string>& callerOptions);

// Where a call on the node keeps gthost's standard error.
std::string GthostErrors(const SampleHost& host, unsigned node);

// Runs a program on the line as RunOnLine does, passing the bytes through
// here: once `dropAfter` bytes have gone the counted way (from the door
// when `countFromDoor`, else from the program), the program is killed and
// the caller's side closed. True when the line was dropped.
bool RunOnLineAndDrop(Line& line, const std::vector<std::string>& args, const std::string& folder,
                      size_t dropAfter, bool countFromDoor);

// Reads until text arrives after `from`; false on hang-up or time-out.
bool ReadUntil(Line& line, const std::string& text, size_t from = 0, int seconds = 60);

// Reads until the door's side closes the line; false when it stays open.
bool ReadUntilHungUp(Line& line, int seconds = 20);

void Type(Line& line, const std::string& keys);
// Keys of the sysop at the node's keyboard (the door's standard input).
void TypeLocally(Line& line, const std::string& keys);

// Runs a program (an lrzsz sender or receiver) with the line as its
// standard input and output, in the folder; its exit code.
int RunOnLine(Line& line, const std::vector<std::string>& args, const std::string& folder);

// Waits for the door to end, reading what it still sends; its exit code.
int FinishDoor(Line& line, int seconds = 60);

// A call on a line (StartDoorOnLine) that sends folder/NORDATST.REP with
// lrzsz's sz at the main menu's U, then quits.
struct UploadCall {
  std::string Shown;   // what the caller saw from U to the menu again; "" when it never came back
  int SenderExit = -1;  // sz's exit code
  int DoorExit = -1;
};
UploadCall UploadOverLine(const SampleHost& host, const std::string& folder);

// NORDA.CTL with its header and a record for each caller (JOHN DOE when
// none are named) using the protocol.
std::string SettingsFileFor(char protocol, const std::vector<std::string>& callers = {"JOHN DOE"});

// Whole-program test support: runs the built programs as child processes
// with a given environment and standard input, and makes sample hosts with
// the host stand-in.
#pragma once

#include <map>
#include <string>
#include <vector>

struct ProgramResult {
  int ExitCode = -1;        // -1 when the program did not end normally
  std::string Output;       // standard output and standard error
  bool TimedOut = false;
};

struct ProgramRun {
  std::vector<std::string> Args;
  std::map<std::string, std::string> Env;  // the whole environment of the child
  std::string Input;                       // fed on standard input, then closed
  std::string WorkingDir;                  // host folder; "" keeps the test's
  int TimeoutSeconds = 60;
};

ProgramResult RunProgram(const std::string& path, const ProgramRun& run);

// A built program: build/<name>.
std::string BuiltProgram(const std::string& name);

// A fresh empty folder under the test temp folder, removed with all it holds
// when the test process ends, unless a test failed.
std::string MakeTempFolder(const std::string& tag);

std::string ReadHostFile(const std::string& path);
void WriteHostFile(const std::string& path, const std::string& bytes);
bool HostFileExists(const std::string& path);

// A sample installation made by `gthost make`, with the environment it prints.
struct SampleHost {
  std::string Root;                        // host folder of drive C:
  std::map<std::string, std::string> Env;  // the door's environment
};
SampleHost MakeSampleHost(const std::vector<std::string>& options = {});

// A copy of a sample host in a fresh folder, its environment pointing there.
SampleHost CopyOfHost(const SampleHost& base, const std::string& tag);

// Every regular file below a folder: its path below the folder -> its bytes.
using Snapshot = std::map<std::string, std::string>;
Snapshot TakeSnapshot(const std::string& root);

// Runs the door on a sample host with the given parameters and keys; the
// local screen is dumped to Root/screen.txt and returned in Screen.
struct DoorRun {
  ProgramResult Result;
  std::string Screen;
};
DoorRun RunDoor(const SampleHost& host, const std::vector<std::string>& args, const std::string& keys = "",
                const std::map<std::string, std::string>& extraEnv = {});

// Host path of a file given by its path below the sample's root ("GT/GT.LOG"),
// matched without regard to case.
std::string SamplePath(const SampleHost& host, const std::string& relative);

// What MultiMail, a real offline reader, writes through
// tools/offline_reader/mm_reply.sh: a reply to the first message (and with
// PrivateReplyText a private one after it) and a new letter, private unless
// LetterPublic, in conference ReplyConf, and a DROP of DropConf (empty: the
// first and the last conference it lists); empty texts keep the script's.
struct OfflineReaderReplies {
  std::string ReplyConf, DropConf;
  std::string ReplyText, LetterText;  // lines separated by "\n"
  std::string LetterTo, LetterSubject;
  std::string PrivateReplyText, PrivateReplySubject;  // subject "": the reader's
  bool LetterPublic = false;
};

// Opens `packet` with the reader and leaves its reply packet in `outDir`.
// Returns the reply packet's path, or "" with the reader's last screen in `log`.
std::string WriteReplyWithOfflineReader(const std::string& packet, const std::string& outDir,
                                        const OfflineReaderReplies& replies = {}, std::string* log = nullptr);

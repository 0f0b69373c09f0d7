// Writes one host message board: MESSAGE.CTL, the texts under GTMSGS (packed
// .MES files of ten messages, one .MSG file per message, or both), the board's
// user files USER_MSG.CTL / USER_MSG.IDX, and its WELCOME screens.
//
// Packed text: message m lies in GTMSGS\nnnnn.MES with nnnnn = (m + 9) div 10
// in five digits, after its marker line: character 18h, "SOM" and the digit
// (m - 1) mod 10. Its lines run to the next line that begins with 18h.
#pragma once

#include <string>
#include <vector>

#include "tools/gthost/host_records.h"

namespace gthost {

enum class TextMode { Both, Packed, PerMessage };

struct BoardMessage {
  MessageHeader header;             // number is filled in by the writer
  std::vector<std::string> text;    // lines without line ends
  bool textMissing = false;         // no marker in .MES and no .MSG file
};

struct BoardMemberSpec {
  std::string name;  // a user of the sample
  unsigned lastRead = 0;
  bool pending = false;  // waits for the sysop's validation
  bool gone = false;     // left the board: slot gone, record free
};

struct BoardSpec {
  std::string folder;  // DOS path, "C:\GT\MSG\MAIN"
  unsigned baseNumber = 0;
  std::vector<BoardMessage> messages;  // numbered baseNumber + 1, + 2, ...
  bool userFiles = false;      // write USER_MSG.CTL and USER_MSG.IDX
  bool userCtlOnly = false;    // write USER_MSG.CTL but no USER_MSG.IDX
  std::vector<BoardMemberSpec> members;
  std::vector<std::string> welcome;  // WELCOME.BBS lines (and a .CBS in colour) when not empty
};

struct UserRef {
  std::string name;
  std::uint32_t number = 0;
};

constexpr std::size_t kBoardIndexRecords = 504;

// The five-digit file names.
std::string PackedTextName(unsigned number);   // "GTMSGS\00002.MES" for 11..20
std::string MessageTextName(unsigned number);  // "GTMSGS\00012.MSG"
std::string PackedMarker(unsigned number);     // "\x18SOM" + slot digit

// Bytes of the .MES file holding `fileNumber`, from the board's messages.
Bytes PackedTextFile(const BoardSpec& board, unsigned fileNumber);

// Makes a user a member of the board in the DOS folder `folder`, as the host
// does when a caller joins: a new USER_MSG.CTL record at the end, and the
// slot where the membership search ends (empty, or the user's gone slot).
// A member already keeps the record, which gets the new last read and
// pending byte. Creates the two files when missing. Returns the record number.
unsigned AddMember(const std::string& root, const std::string& folder, const std::string& name,
                   std::uint32_t userNumber, unsigned lastRead, bool pending);

// Writes the board under `root` (the folder of drive C:).
void WriteBoard(const std::string& root, const BoardSpec& board, const std::vector<UserRef>& users, TextMode mode);

}  // namespace gthost

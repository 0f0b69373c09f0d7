// The door configuration (NORDA.CNF) and the conference table: DoorConfig,
// the network ids, the netmail routing and the 510 ConferenceEntry records.
// Filled once at start-up; the caller's part of each entry (its
// UserConference fields) is loaded by the user store and changed by the
// menus and the download.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/dos/dos.h"

constexpr int ConferenceCount = 510;  // conference numbers 0..509
constexpr int NetworkCount = 10;      // networks that fit into NetworkIds
constexpr int NoConference = -1;      // a NetmailRouting entry of "none"

// ConferenceFlags bits (letters after the "," of a conference line).
constexpr uint8_t FlagStrip = 0x01;            // S
constexpr uint8_t FlagExactLevel = 0x02;       // A or =
constexpr uint8_t FlagNetmail = 0x04;          // N or ~
constexpr uint8_t FlagPublicOnly = 0x08;       // P or ^
constexpr uint8_t FlagReadOnly = 0x10;         // R or <
constexpr uint8_t FlagPrivateOnly = 0x20;      // X or $
constexpr uint8_t FlagNeedsValidation = 0x40;  // G or *

// JoinState values.
constexpr uint8_t NotJoined = 0;
constexpr uint8_t Joined = 1;
constexpr uint8_t JoinPending = 2;  // waiting for the sysop's validation ("PND")

struct ConferenceEntry {
  // The caller's part (UserConference).
  uint8_t JoinState = NotJoined;
  uint16_t UserMsgRecordNo = 0;  // caller's record in the board's USER_MSG.CTL
  uint16_t LastRead = 0;         // committed last-read message number
  uint16_t PendingLastRead = 0;  // prepared by a download, committed after the send
  bool BoardUnread = false;      // this part and the limits below still to be read (NeedBoardState)
  // The conference itself.
  std::string ConferenceName;    // columns 11-20 of its line, blanks kept; "" = not configured
  std::string NetworkId;         // "LO", "FN"; two NULs while unset
  std::string BoardFolder;       // "C:\GT\MSG\MAIN", 30 at most
  char AccessLevel = 0;          // lowest-privilege level allowed in
  uint8_t ConferenceFlags = 0;   // Flag* bits
  uint16_t BaseNumber = 0;       // number field of MESSAGE.CTL record 0
  uint16_t HighMessage = 0;      // number of the board's last record
  uint16_t ListPosition = 0;     // position in the Select list
};

struct DoorConfig {
  std::string BbsId = "NONAME";       // ID, 8, upper case
  std::string SysopName = "SYSOP";    // SN, 30
  std::string BbsName = "NONAME";     // BN, 79
  std::string BbsCity = "Planet, Earth";   // BC, 30
  std::string BbsPhone = "000-000-0000";   // BP, 30
  std::string NewFilesSource;         // UP, 67, upper case
  std::string WelcomeFile;            // WE, 79, upper case
  std::string NewsFile;               // NE
  std::string GoodbyeFile;            // BY
  uint16_t ConferenceLimit = 100;     // MA, scaled by connect speed / 2400
  uint16_t PacketLimit = 2000;        // MP, scaled likewise
  uint16_t HomeNet = 0;               // NT
  std::string NetStatusIds;           // NS value for this caller, 25, upper case
  std::string DefaultNet = "LO";      // DN, 2, upper case
  DosUnpackBound ReplyBound = DosDefaultUnpackBound;  // RS (kilobytes) and RF (members) of an unpacked reply
  bool NetStatus = false;             // NetStatusIds not empty
  std::string NetworkIds;             // "LO FN IN ": each id and a blank, 30 at most
  std::array<int, NetworkCount> NetmailRouting{};  // conference per network, or NoConference
  int MainConference = NoConference;  // conference on the host's main board (MP)
  int SysopConference = NoConference; // conference on the host's sysop board (SM)
  std::vector<int> SpecialPersonConferences;  // lines naming the caller's own board, in file order
  // The outside programs, full DOS paths or "".
  std::string ArjPath, PkzipPath, PkunzipPath, ProtocolPath, HsLinkPath, LhaPath;
};

// The flags of the conference most recently loaded by LoadConferenceFlags.
struct CurrentConferenceFlags {
  bool Strip = false;
  bool ExactLevel = false;
  bool Netmail = false;
  bool PublicOnly = false;
  bool ReadOnly = false;
  bool PrivateOnly = false;
  bool NeedsValidation = false;
  bool NetStatusHere = false;  // caller has net status in this conference's network
};

extern DoorConfig Config;
extern std::array<ConferenceEntry, ConferenceCount> Conferences;
extern CurrentConferenceFlags ConferenceHere;

// Clears every entry as start-up does: not joined, unnamed, network id two
// NULs, numbers 0.
void ClearConferenceTable();

// Reads NORDA.CNF, scales the limits, checks the main and sysop boards and
// finds the outside programs. Fatal on every fault. The special-person lines
// for this caller are noted in SpecialPersonConferences for start-up to show.
void LoadDoorConfig();

// Builds NetmailRouting (start-up then acknowledges the caller's net status).
void BuildNetmailRouting();

// Sets ConferenceHere from conference n's flags; none for a number outside
// the table.
void LoadConferenceFlags(int n);

// True when conference n (0..509) is configured for this caller.
bool ConferenceExists(int n);

// Network k (1-based) of NetworkIds, or "" past the last.
std::string NetworkIdAt(int k);

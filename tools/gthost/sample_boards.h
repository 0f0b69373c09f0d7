// The message boards of the sample installation and the conference lines of
// NORDA.CNF that offer them. The README lists what each board holds.
#pragma once

#include <string>
#include <vector>

#include "tools/gthost/board_writer.h"

namespace gthost {

struct SampleConference {
  unsigned number;
  char level;
  std::string name;    // up to 10 characters
  std::string net;     // "" for the local network
  std::string folder;  // DOS path
  std::string flags;   // letters after the ",", "" for none
};

struct SampleBoardOptions {
  unsigned bigBoardMessages = 3000;
  unsigned conferences = 0;  // conferences in all; beyond the sample's, generated ones fill the free numbers
};

std::vector<SampleConference> SampleConferences();
std::vector<BoardSpec> SampleBoards(const SampleBoardOptions& options);

// The generated conferences that bring the sample up to `total`: "GEN<nnn>"
// in C:\GT\MSG\GEN<nnn>, each with a few messages and JOHN DOE a member.
std::vector<SampleConference> GeneratedConferences(unsigned total);

// "000 | E | MAIN       | C:\GT\MSG\MAIN" with the exact columns the door reads.
std::string ConferenceLineText(const SampleConference& c);

}  // namespace gthost

// Reading the sample's GT.CNF and NORDA.CNF conference lines.
#include "tools/gthost/host_config.h"

#include <cstdlib>

#include "tools/gthost/host_files.h"
#include "tools/gthost/name_hash.h"

namespace gthost {

namespace {

std::string TrimRightBlanks(std::string s) {
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.pop_back();
  return s;
}

}  // namespace

GtConfig ReadGtConfig(const std::string& root, const std::string& gtPath) {
  GtConfig cfg;
  // ReadLines gives no lines for a file it cannot open, so the defaults of GtConfig then stay in
  // place.
  for (const std::string& raw : ReadLines(HostPath(root, gtPath + "\\GT.CNF"))) {
    const std::string line = UpperAscii(raw);
    if (line.size() < 2) continue;
    // The character at index 2 is dropped without being checked. A key given twice keeps its last
    // value.
    cfg.keys[line.substr(0, 2)] = line.size() > 3 ? TrimRightBlanks(line.substr(3)) : "";
  }
  // The default of 1 holds only when the key is absent; a blank value goes through atoi and
  // becomes 0.
  if (cfg.keys.count("CM")) cfg.comPort = static_cast<unsigned>(std::atoi(cfg.keys["CM"].c_str()));
  if (cfg.keys.count("LN")) cfg.node = static_cast<unsigned>(std::atoi(cfg.keys["LN"].c_str()));
  // count comes first because operator[] would add an empty LR entry to the map.
  cfg.homeDir = cfg.keys.count("LR") && !cfg.keys["LR"].empty() ? cfg.keys["LR"] : UpperAscii(gtPath);
  return cfg;
}

std::vector<ConferenceLine> ReadConferences(const std::string& root, const std::string& gtPath) {
  std::vector<ConferenceLine> out;
  for (const std::string& line : ReadLines(HostPath(root, gtPath + "\\NORDA.CNF"))) {
    if (line.empty() || (line.size() >= 3 && line[2] == '=')) continue;
    if (line[0] == '-' || line[0] == ';') continue;
    // The length test must come first: it covers the fixed positions read here and leaves at least
    // one character for the substr at 23.
    if (line.size() < 24 || line[4] != '|' || line[8] != '|' || line[21] != '|') continue;
    ConferenceLine c;
    c.number = static_cast<unsigned>(std::atoi(line.substr(0, 3).c_str()));
    c.level = line[6];
    c.name = TrimRightBlanks(line.substr(10, 10));
    std::string rest = UpperAscii(line.substr(23));
    const std::size_t comma = rest.find(',');
    // Flags are cut off before the net prefix is looked for, so the folder never includes them.
    // "LO=C:\MSG,AB" gives flags "AB", net "LO" and folder "C:\MSG".
    if (comma != std::string::npos) {
      c.flags = rest.substr(comma + 1);
      rest = rest.substr(0, comma);
    }
    c.net = "LO";
    if (rest.size() >= 3 && rest[2] == '=') {
      c.net = rest.substr(0, 2);
      rest = rest.substr(3);
    }
    c.folder = TrimRightBlanks(rest);
    out.push_back(c);
  }
  return out;
}

}  // namespace gthost

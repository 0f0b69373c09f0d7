// Writing the caller's drop file.
#include "tools/gthost/drop_file.h"

#include <cstdio>
#include <ctime>

#include "tools/gthost/host_files.h"

namespace gthost {

namespace {

// Local time with an unpadded hour and a two-digit minute, so five past nine is "9:05".
std::string NowHourMinute() {
  const std::time_t t = std::time(nullptr);
  std::tm tm{};
  localtime_r(&t, &tm);
  char buf[16];
  std::snprintf(buf, sizeof buf, "%d:%02d", tm.tm_hour, tm.tm_min);
  return buf;
}

}  // namespace

// The moduli hold the fields to two and three digits, which keeps the item at 31 characters: a
// rate of 105 is written as 05.
std::string TimeBankItem(unsigned per100Kb, unsigned perFile, unsigned perReply, unsigned perDownload,
                         unsigned depositCeiling, unsigned deductionCeiling) {
  char buf[64];
  std::snprintf(buf, sizeof buf, "TB=000000%02u,%02u,%02u,%02u,00:%03u,%03u", per100Kb % 100, perFile % 100,
                perReply % 100, perDownload % 100, depositCeiling % 1000, deductionCeiling % 1000);
  return buf;
}

DropFileOptions RemoteCaller() {
  DropFileOptions o;
  o.speed = "38400,14400";
  return o;
}

std::string DropFileLine(const DropFileOptions& o) {
  std::string name = o.name;
  // A name without a blank gets ";" as its second word, so the words after it keep their places:
  // SYSOP becomes "SYSOP ;".
  if (name.find(' ') == std::string::npos) name += " ;";
  const std::string start = o.start.empty() ? NowHourMinute() : o.start;
  return o.prefix + name + " " + o.flags + " " + o.speed + " " + (o.ansi ? "ANSI" : "TTY") + " 1 " +
         std::to_string(o.minutes) + " " + std::to_string(o.limit) + " " + start;
}

// The folder decides whose file this is, so a node's own GT folder gives that node its own caller.
void WriteDropFile(const std::string& root, const std::string& gtPath, const DropFileOptions& options) {
  WriteLines(HostPath(root, gtPath + "\\GTUSER.BBS"), {DropFileLine(options)});
}

}  // namespace gthost

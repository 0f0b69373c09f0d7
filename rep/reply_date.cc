// Dates and times of posted replies.
#include "rep/reply_date.h"

#include "common/text.h"

namespace {

// Two-digit years before this are of the 2000s.
constexpr int CenturyWindow = 80;

int FieldValue(const std::string& date, size_t at) { return date.size() >= at + 2 ? TextToInt(date.substr(at, 2)) : 0; }

}  // namespace

std::string HostDate(const std::string& qwkDate) {
  // Padding to eight characters first makes positions 2 and 5 exist even when the packet's field
  // is short or empty.
  std::string date = PadRight(qwkDate, 8).substr(0, 8);
  if (date[0] == '0') date[0] = ' ';
  date[2] = '-';
  date[5] = '-';
  return date;
}

std::string HostTime(const std::string& qwkTime) {
  std::string time = PadRight(qwkTime, 5).substr(0, 5);
  if (time[0] == '0') time[0] = ' ';
  return time;
}

uint8_t Weekday(const std::string& date) {
  int m = FieldValue(date, 0);
  int d = FieldValue(date, 3);
  int yy = FieldValue(date, 6);
  int y = (yy < CenturyWindow ? 2000 : 1900) + yy;
  // March counts as month 1, and January and February as months 11 and 12 of the year before, so
  // the leap day ends the counted year.
  int bigM = m < 3 ? m + 10 : m - 2;
  int bigY = m < 3 ? y - 1 : y;
  int c = bigY / 100;
  int dd = bigY % 100;
  int w = ((26 * bigM - 2) / 10 + d + dd + dd / 4 + c / 4 - 2 * c) % 7;
  // In C++ the remainder of a negative sum is negative: 03-01-00 sums to -32, remainder -4, which
  // becomes 3 and is returned as 4, Wednesday.
  if (w < 0) w += 7;
  return static_cast<uint8_t>(w + 1);
}

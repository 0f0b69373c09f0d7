// A reply's date and time as the host stores them, and the day of the week
// of a date.
#pragma once

#include <cstdint>
#include <string>

// "MM-DD-YY" from the reply's eight characters: a leading "0" becomes a
// blank and characters 3 and 6 become "-" (" 3-01-00").
std::string HostDate(const std::string& qwkDate);
// "HH:MM" from the reply's five characters, a leading "0" as a blank.
std::string HostTime(const std::string& qwkTime);

// Day of the week of a date MM-DD-YY, 1 = Sunday .. 7 = Saturday. Years 00
// to 79 are 2000 to 2079, 80 to 99 are 1980 to 1999. Fields that are no
// numbers count as 0.
uint8_t Weekday(const std::string& date);

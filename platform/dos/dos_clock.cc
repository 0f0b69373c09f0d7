// The DOS clock: local date and time at hundredths of a second, packed DOS
// time stamps, and the test clock that stands still until advanced.
#include <time.h>

#include <cmath>

#include "platform/dos/dos.h"
#include "platform/dos/dos_internal.h"

namespace {

constexpr int DosFirstYear = 1980;  // packed dates count years from here
constexpr int DosLastYear = 2107;   // seven bits of years

// The door asks for the time at every Print, and the local time of a second
// costs a time-zone conversion: the last second converted is kept.
struct ConvertedSecond {
  bool Valid = false;
  time_t Seconds = 0;
  DosDateTime When;
};
ConvertedSecond LastConverted;

DosDateTime FromHost(time_t seconds, int hundredths) {
  ConvertedSecond& last = LastConverted;
  if (last.Valid && last.Seconds == seconds) {
    DosDateTime when = last.When;
    when.Hundredths = static_cast<uint8_t>(hundredths);
    return when;
  }
  struct tm local;
  localtime_r(&seconds, &local);
  DosDateTime when;
  when.Year = static_cast<uint16_t>(local.tm_year + 1900);
  when.Month = static_cast<uint8_t>(local.tm_mon + 1);
  when.Day = static_cast<uint8_t>(local.tm_mday);
  when.DayOfWeek = static_cast<uint8_t>(local.tm_wday);
  when.Hour = static_cast<uint8_t>(local.tm_hour);
  when.Minute = static_cast<uint8_t>(local.tm_min);
  when.Second = static_cast<uint8_t>(local.tm_sec);
  when.Hundredths = static_cast<uint8_t>(hundredths);
  last = ConvertedSecond{true, seconds, when};
  return when;
}

// Day of the week (0 = Sunday) of a date of the Gregorian calendar.
uint8_t WeekDay(int year, int month, int day) {
  static const int monthOffset[12] = {0, 3, 2, 5, 0, 3, 5, 1, 4, 6, 2, 4};
  if (month < 1 || month > 12) return 0;
  if (month < 3) --year;
  return static_cast<uint8_t>((year + year / 4 - year / 100 + year / 400 + monthOffset[month - 1] + day) % 7);
}

}  // namespace

DosDateTime DosNow() {
  const DosMachineState& state = DosState();
  if (state.TestClockOn) {
    int64_t seconds = state.TestClockHundredths / 100;
    int64_t hundredths = state.TestClockHundredths % 100;
    if (hundredths < 0) {
      hundredths += 100;
      --seconds;
    }
    return FromHost(static_cast<time_t>(seconds), static_cast<int>(hundredths));
  }
  struct timespec now;
  clock_gettime(CLOCK_REALTIME, &now);
  return FromHost(now.tv_sec, static_cast<int>(now.tv_nsec / 10000000));
}

uint32_t DosPackTime(const DosDateTime& when) {
  if (when.Year < DosFirstYear) return (1u << 5 | 1u) << 16;  // 1 January 1980, midnight
  uint32_t year = when.Year > DosLastYear ? DosLastYear - DosFirstYear : when.Year - DosFirstYear;
  uint32_t date = year << 9 | static_cast<uint32_t>(when.Month & 0x0F) << 5 | (when.Day & 0x1F);
  uint32_t time = static_cast<uint32_t>(when.Hour & 0x1F) << 11 |
                  static_cast<uint32_t>(when.Minute & 0x3F) << 5 | (when.Second / 2u & 0x1F);
  return date << 16 | time;
}

DosDateTime DosUnpackTime(uint32_t packed) {
  uint32_t date = packed >> 16;
  uint32_t time = packed & 0xFFFF;
  DosDateTime when;
  when.Year = static_cast<uint16_t>(DosFirstYear + (date >> 9));
  when.Month = static_cast<uint8_t>(date >> 5 & 0x0F);
  when.Day = static_cast<uint8_t>(date & 0x1F);
  when.Hour = static_cast<uint8_t>(time >> 11);
  when.Minute = static_cast<uint8_t>(time >> 5 & 0x3F);
  when.Second = static_cast<uint8_t>((time & 0x1F) * 2);
  when.DayOfWeek = WeekDay(when.Year, when.Month, when.Day);
  return when;
}

uint32_t DosPackHostTime(int64_t hostSeconds) {
  return DosPackTime(FromHost(static_cast<time_t>(hostSeconds), 0));
}

void DosSetTestClock(const DosDateTime& when) {
  struct tm local = {};
  local.tm_year = when.Year - 1900;
  local.tm_mon = when.Month - 1;
  local.tm_mday = when.Day;
  local.tm_hour = when.Hour;
  local.tm_min = when.Minute;
  local.tm_sec = when.Second;
  local.tm_isdst = -1;
  DosMachineState& state = DosState();
  state.TestClockOn = true;
  state.TestClockHundredths = static_cast<int64_t>(mktime(&local)) * 100 + when.Hundredths % 100;
}

void DosAdvanceTestClock(double seconds) {
  DosMachineState& state = DosState();
  if (state.TestClockOn) state.TestClockHundredths += std::llround(seconds * 100);
}

void DosUseRealClock() { DosState().TestClockOn = false; }

/*
 * Converts between Access day numbers and calendar dates. Decoding splits a number into a whole
 * day and milliseconds, then turns the day into year, month and day with integer arithmetic on
 * 400-year cycles; encoding checks the parts and runs the same arithmetic backwards. Both
 * formatters start by decoding, so they throw ConvertError for the same values and share its
 * rounding to the millisecond.
 */
#include "common/AccessDate.h"

#include <cmath>
#include <cstdio>

#include "common/CommonMessages.h"
#include "common/ConvertError.h"

namespace dravelo {

namespace {

// 400 * 365 days plus 97 leap days; the Gregorian calendar repeats after this many.
constexpr std::int64_t kDaysPer400Years = 146097;
constexpr std::int64_t kMsPerDay = 86400000;
// Day numbers of 1 January 1 and of 31 December 9999.
constexpr std::int64_t kFirstDay = -693593;
constexpr std::int64_t kLastDay = 2958465;

// Counting years from 1 March keeps the leap day at the end of the counted year, so the
// month lengths follow a fixed pattern (153 days per five months from March).
constexpr std::int64_t kDaysFromMarch1Year0ToAccessEpoch = 693899;  // 0000-03-01 .. 1899-12-30

// Rounds toward negative infinity, where C++ division truncates toward zero: -1 by 400 gives -1,
// not 0. The remainder the callers compute from it is therefore never negative, even before year
// 0.
std::int64_t floorDiv(std::int64_t a, std::int64_t b) {
  std::int64_t q = a / b;
  if ((a % b != 0) && ((a < 0) != (b < 0))) --q;
  return q;
}

// Day 0 gives days 693899, cycle 4, dayOfCycle 109511, yearOfCycle 299 and dayOfYear 304;
// monthFromMarch is then 9 and the result 30 December 1899.
void civilFromAccessDay(std::int64_t accessDay, int& year, int& month, int& day) {
  const std::int64_t days = accessDay + kDaysFromMarch1Year0ToAccessEpoch;  // since 0000-03-01
  const std::int64_t cycle = floorDiv(days, kDaysPer400Years);
  const std::int64_t dayOfCycle = days - cycle * kDaysPer400Years;  // 0 .. 146096
  // Year within the cycle; the last day of the cycle (a leap day) needs the 146096 correction.
  const std::int64_t yearOfCycle = (dayOfCycle - dayOfCycle / 1460 + dayOfCycle / 36524 - dayOfCycle / 146096) / 365;
  const std::int64_t dayOfYear = dayOfCycle - (365 * yearOfCycle + yearOfCycle / 4 - yearOfCycle / 100);
  const std::int64_t monthFromMarch = (5 * dayOfYear + 2) / 153;  // 0 = March .. 11 = February
  day = static_cast<int>(dayOfYear - (153 * monthFromMarch + 2) / 5 + 1);
  month = static_cast<int>(monthFromMarch < 10 ? monthFromMarch + 3 : monthFromMarch - 9);
  // January and February close a year counted from March, so they belong to the next calendar
  // year.
  year = static_cast<int>(cycle * 400 + yearOfCycle + (month <= 2 ? 1 : 0));
}

bool isLeapYear(int year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

// The month indexes the table unchecked and must be 1 to 12.
int daysInMonth(int year, int month) {
  static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  return month == 2 && isLeapYear(year) ? 29 : kDays[month - 1];
}

[[noreturn]] void throwInvalid(double dayNumber) {
  char text[64];
  std::snprintf(text, sizeof text, "%.17g", dayNumber);
  throw ConvertError(message(texts::kInvalidDate, {plainText(text)}));
}

}  // namespace

// The inverse of civilFromAccessDay. 1 January 1900 counts as month 10 of year 1899: cycle 4,
// yearOfCycle 299, dayOfYear 306, which gives day 2.
std::int64_t accessDayFromCivil(std::int64_t year, int month, int day) {
  const std::int64_t y = month <= 2 ? year - 1 : year;
  const std::int64_t cycle = floorDiv(y, 400);
  const std::int64_t yearOfCycle = y - cycle * 400;
  const std::int64_t monthFromMarch = month > 2 ? month - 3 : month + 9;
  const std::int64_t dayOfYear = (153 * monthFromMarch + 2) / 5 + day - 1;
  const std::int64_t dayOfCycle = yearOfCycle * 365 + yearOfCycle / 4 - yearOfCycle / 100 + dayOfYear;
  return cycle * kDaysPer400Years + dayOfCycle - kDaysFromMarch1Year0ToAccessEpoch;
}

AccessDateTime decodeAccessDate(double dayNumber) {
  // The bounds are one day wide of the limits because the fraction points away from zero:
  // -693593.75 is still 1 January of year 1, at 18:00. NaN and infinities must stop here, before
  // the cast to an integer.
  if (!std::isfinite(dayNumber) || dayNumber <= static_cast<double>(kFirstDay - 1) ||
      dayNumber >= static_cast<double>(kLastDay + 1))
    throwInvalid(dayNumber);
  const double whole = std::trunc(dayNumber);
  std::int64_t days = static_cast<std::int64_t>(whole);
  // Subtracting the whole part of a double is exact; only the scaling rounds.
  std::int64_t ms = std::llround(std::fabs(dayNumber - whole) * static_cast<double>(kMsPerDay));
  // A fraction just under 1 can round to a full 86400000 ms. The next day is days + 1 for negative
  // numbers too, as the time counts forward from midnight.
  if (ms >= kMsPerDay) {
    ms -= kMsPerDay;
    ++days;
  }
  // The carry above can step past 31 December 9999, which the first check cannot see.
  if (days > kLastDay) throwInvalid(dayNumber);
  AccessDateTime result;
  civilFromAccessDay(days, result.year, result.month, result.day);
  result.hour = static_cast<int>(ms / 3600000);
  result.minute = static_cast<int>(ms / 60000 % 60);
  result.second = static_cast<int>(ms / 1000 % 60);
  result.millisecond = static_cast<int>(ms % 1000);
  return result;
}

double encodeAccessDate(int year, int month, int day, int hour, int minute, int second, int millisecond) {
  // The month is tested before daysInMonth uses it as an index; the short-circuit order matters.
  if (year < 1 || year > 9999 || month < 1 || month > 12 || day < 1 || day > daysInMonth(year, month) || hour < 0 ||
      hour > 23 || minute < 0 || minute > 59 || second < 0 || second > 59 || millisecond < 0 || millisecond > 999) {
    char text[96];
    std::snprintf(text, sizeof text, "%d-%d-%d %d:%d:%d.%d", year, month, day, hour, minute, second, millisecond);
    throw ConvertError(message(texts::kInvalidDate, {plainText(text)}));
  }
  const std::int64_t days = accessDayFromCivil(year, month, day);
  const double time = static_cast<double>(((hour * 60 + minute) * 60 + second) * 1000 + millisecond) / kMsPerDay;
  // Before day 0 the time is subtracted, so 29 December 1899, 06:00 is -1 - 0.25 = -1.25. Day 0
  // itself takes the positive form: -0.25 decodes to 06:00 but encodes back as 0.25.
  return days < 0 ? static_cast<double>(days) - time : static_cast<double>(days) + time;
}

std::string formatAccessDateIso(double dayNumber) {
  const AccessDateTime d = decodeAccessDate(dayNumber);
  // By hand: this runs twice per exported measurement. The year is 1 to 9999.
  std::string text = "0000-00-00";
  // Fills the year's digits from the last to the first, leaving the leading zeros in place.
  for (int i = 3, y = d.year; i >= 0; --i, y /= 10) text[static_cast<std::size_t>(i)] = static_cast<char>('0' + y % 10);
  text[5] = static_cast<char>('0' + d.month / 10);
  text[6] = static_cast<char>('0' + d.month % 10);
  text[8] = static_cast<char>('0' + d.day / 10);
  text[9] = static_cast<char>('0' + d.day % 10);
  return text;
}

std::string formatAccessDateTimeCzech(double dayNumber) {
  const AccessDateTime d = decodeAccessDate(dayNumber);
  char text[40];
  // Milliseconds count here but are not printed: half a second after midnight shows as 0:00:00.
  if (d.hour == 0 && d.minute == 0 && d.second == 0 && d.millisecond == 0)
    std::snprintf(text, sizeof text, "%d.%d.%04d", d.day, d.month, d.year);
  else
    std::snprintf(text, sizeof text, "%d.%d.%04d %d:%02d:%02d", d.day, d.month, d.year, d.hour, d.minute, d.second);
  return text;
}

}  // namespace dravelo

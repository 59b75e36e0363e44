#pragma once
// Access day numbers: days since 30 December 1899, the fraction the time of day. The time is
// counted from midnight also before 1899: -1.25 is 29 December 1899, 06:00. Converted exactly
// on the proleptic Gregorian calendar for the years 1 to 9999, without time_t or locale.
#include <cstdint>
#include <string>

namespace dravelo {

struct AccessDateTime {
  int year = 1899;
  int month = 12;
  int day = 30;
  int hour = 0;
  int minute = 0;
  int second = 0;
  int millisecond = 0;
};

// Splits a day number: whole days truncated toward zero, the time of day from the absolute
// fraction rounded to the millisecond (rounding up to 24:00 moves to the next day).
// Throws ConvertError for a value that is not finite or lies outside the years 1 to 9999.
AccessDateTime decodeAccessDate(double dayNumber);

// The day number of a date and time; the inverse of decodeAccessDate. Throws ConvertError
// for a date that does not exist or lies outside the years 1 to 9999, or a bad time.
double encodeAccessDate(int year, int month, int day, int hour = 0, int minute = 0, int second = 0,
                        int millisecond = 0);

// Whole days from 30 December 1899 to the given date (negative before it); no range check.
std::int64_t accessDayFromCivil(std::int64_t year, int month, int day);

// "yyyy-mm-dd", the year padded to four digits; the time is dropped.
std::string formatAccessDateIso(double dayNumber);

// Czech style "d.m.yyyy h:mm:ss" (e.g. "5.3.2024 14:30:00"); the date alone at midnight.
std::string formatAccessDateTimeCzech(double dayNumber);

}  // namespace dravelo

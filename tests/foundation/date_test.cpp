/*
 * Checks the conversion between an Access day number, held as a double, and a calendar date with
 * time, in both directions, and the two text forms built on it. Decoded values pass through
 * describe and are compared as text, so a mismatch prints readable dates. Tables of chosen points
 * cover the awkward spots, a walk over the whole calendar checks the day arithmetic against an
 * independent count, and a round trip ties encoding to decoding. Values outside years 1 to 9999
 * have to raise ConvertError. The tests share no state.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "common/AccessDate.h"
#include "common/ConvertError.h"

namespace dravelo {
namespace {

// The year is padded to four digits, so year 50 reads "0050". A normal result takes 23 characters;
// with wild field values snprintf cuts the text at the buffer's end instead of writing past it.
std::string describe(const AccessDateTime& d) {
  char text[64];
  std::snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d:%02d.%03d", d.year, d.month, d.day, d.hour, d.minute,
                d.second, d.millisecond);
  return text;
}

// The whole part counts days from 30 December 1899; the fraction is the time of day and runs
// forward even in a negative number. So -1.25 is day -1, 29 December, plus a quarter of a day:
// 06:00. For the same reason 0.5 and -0.5 are one moment.
TEST(AccessDate, KnownPoints) {
  struct Case {
    double dayNumber;
    const char* expected;
  };
  // Times round to the millisecond: 45356.6041666 lies 5.76 ms before 14:30 and gives
  // 14:29:59.994. 1.9999999999 is under 9 microseconds short of midnight, so it rounds to 24:00
  // and carries into 1 January 1900.
  const Case cases[] = {
      {0, "1899-12-30 00:00:00.000"},
      {1, "1899-12-31 00:00:00.000"},
      {-1.1, "1899-12-29 02:24:00.000"},
      {-94.43003472222222, "1899-09-27 10:19:15.000"},
      {0.5, "1899-12-30 12:00:00.000"},
      {-0.5, "1899-12-30 12:00:00.000"},
      {-1.25, "1899-12-29 06:00:00.000"},
      {60, "1900-02-28 00:00:00.000"},
      {61, "1900-03-01 00:00:00.000"},
      {36585, "2000-02-29 00:00:00.000"},
      {-109512, "1600-02-29 00:00:00.000"},
      {-115858, "1582-10-15 00:00:00.000"},
      {-115869, "1582-10-04 00:00:00.000"},  // proleptic: no calendar switch
      {-333313, "0987-06-01 00:00:00.000"},
      {-333313.75, "0987-06-01 18:00:00.000"},
      {-657434, "0100-01-01 00:00:00.000"},
      {-657434.999, "0100-01-01 23:58:33.600"},
      // The first century: the first valid day, the first leap day, year 50, year 99.
      {-693593, "0001-01-01 00:00:00.000"},
      {-693593.5, "0001-01-01 12:00:00.000"},
      {-693593.999, "0001-01-01 23:58:33.600"},
      {-693229, "0001-12-31 00:00:00.000"},
      {-692439, "0004-02-29 00:00:00.000"},
      {-675637.25, "0050-03-01 06:00:00.000"},
      {-657435, "0099-12-31 00:00:00.000"},
      {-657435.75, "0099-12-31 18:00:00.000"},
      {2958465, "9999-12-31 00:00:00.000"},
      {2958465.999, "9999-12-31 23:58:33.600"},
      {45356.6041666, "2024-03-05 14:29:59.994"},
      {45356.604166666664, "2024-03-05 14:30:00.000"},
      // Rounding up to 24:00 moves to the next day, before 1899 as after it.
      {1.9999999999, "1900-01-01 00:00:00.000"},
      {-1.9999999999, "1899-12-30 00:00:00.000"},
      {-2.0000000001, "1899-12-28 00:00:00.000"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(describe(decodeAccessDate(c.dayNumber)), c.expected) << std::to_string(c.dayNumber);
}

TEST(AccessDate, RejectsValuesOutsideTheCalendar) {
  // Near 2958465 neighbouring doubles are about 4.7e-10 apart, so 2958465.9999999999 is already
  // 2958466 when compiled, one day past the end.
  const double cases[] = {
      -693594,
      -693594.5,
      -693594.0000001,
      -1e7,
      2958466,
      2958466.5,
      2958465.9999999999,
      1e300,
      -1e300,
      std::numeric_limits<double>::quiet_NaN(),
      std::numeric_limits<double>::infinity(),
      -std::numeric_limits<double>::infinity(),
  };
  for (double value : cases) EXPECT_THROW(decodeAccessDate(value), ConvertError) << value;
  // The message names the value, as the export reports it.
  try {
    // A separate call, because EXPECT_THROW above checks the type of the exception but not its
    // text.
    decodeAccessDate(-693594);
    ADD_FAILURE() << "no error for 31 December of year 0";
  } catch (const ConvertError& e) {
    EXPECT_STREQ(e.what(), "'-693594' není platné datum. Opravte hodnotu v Accessu.");
  }
}

// Walks every day from 1 January 1 to 31 December 9999 with a plain calendar count and
// checks both directions of the conversion against it.
TEST(AccessDate, EveryDayAgainstASimpleCount) {
  static const int kMonthDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  int year = 1, month = 1, day = 1;
  int failures = 0;
  // Stops after five failures; a broken conversion would otherwise report up to 3,652,059 days.
  for (std::int64_t n = -693593; n <= 2958465 && failures < 5; ++n) {
    const AccessDateTime d = decodeAccessDate(static_cast<double>(n));
    if (d.year != year || d.month != month || d.day != day || accessDayFromCivil(year, month, day) != n) {
      ADD_FAILURE() << n << " decodes to " << describe(d) << ", counted " << year << "-" << month << "-" << day;
      ++failures;
    }
    // Century years are leap years only when divisible by 400: 2000 is one, 1900 is not.
    const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
    const int length = month == 2 && leap ? 29 : kMonthDays[month - 1];
    if (++day > length) {
      day = 1;
      if (++month > 12) {
        month = 1;
        ++year;
      }
    }
  }
  // The step after 31 December 9999 lands on 1 January 10000, so this shows that the loop reached
  // the end of the range.
  EXPECT_EQ(year, 10000);
}

TEST(AccessDate, EncodeIsTheInverseOfDecode) {
  const AccessDateTime cases[] = {
      {1899, 12, 29, 2, 24, 0, 0},  {1899, 12, 30, 12, 0, 0, 0}, {100, 1, 1, 0, 0, 0, 1},
      {987, 6, 1, 23, 59, 59, 999}, {2024, 3, 5, 14, 30, 0, 0},  {9999, 12, 31, 23, 59, 59, 999},
      {1600, 2, 29, 7, 5, 3, 250},  {1, 1, 1, 0, 0, 0, 0},       {1, 1, 1, 23, 59, 59, 999},
      {50, 3, 1, 6, 0, 0, 0},       {99, 12, 31, 12, 0, 0, 0},   {4, 2, 29, 1, 2, 3, 4},
  };
  for (const AccessDateTime& c : cases) {
    const double n = encodeAccessDate(c.year, c.month, c.day, c.hour, c.minute, c.second, c.millisecond);
    // Compares the decoded fields, not the doubles: a millisecond is about 1.16e-8 of a day and
    // has no exact binary form, but it has to survive the round trip.
    EXPECT_EQ(describe(decodeAccessDate(n)), describe(c));
  }
  // Before 30 December 1899 the time is subtracted from the day: 02:24 is 0.1 of a day, so day -1
  // becomes -1.1, not -0.9.
  EXPECT_DOUBLE_EQ(encodeAccessDate(1899, 12, 29, 2, 24), -1.1);
  EXPECT_DOUBLE_EQ(encodeAccessDate(1899, 12, 30, 12), 0.5);
  // Impossible parts are refused, not carried over: 29 February 2023 does not turn into 1 March,
  // nor hour 24 into the next day.
  EXPECT_THROW(encodeAccessDate(2023, 2, 29), ConvertError);
  EXPECT_DOUBLE_EQ(encodeAccessDate(1, 1, 1), -693593);
  EXPECT_DOUBLE_EQ(encodeAccessDate(1, 1, 1, 12), -693593.5);
  EXPECT_THROW(encodeAccessDate(0, 12, 31), ConvertError);
  EXPECT_THROW(encodeAccessDate(-1, 1, 1), ConvertError);
  EXPECT_THROW(encodeAccessDate(1, 2, 29), ConvertError);
  EXPECT_THROW(encodeAccessDate(10000, 1, 1), ConvertError);
  EXPECT_THROW(encodeAccessDate(2024, 13, 1), ConvertError);
  EXPECT_THROW(encodeAccessDate(2024, 1, 1, 24), ConvertError);
}

TEST(AccessDate, TextForms) {
  struct Case {
    double dayNumber;
    const char* iso;
    const char* czech;
  };
  // The Czech form leaves the time out when it rounds to midnight, and it cuts milliseconds:
  // 2958465.999 is 23:58:33.600 and shows 33 seconds. Day, month and hour carry no leading zero.
  const Case cases[] = {
      {45356.604166666664, "2024-03-05", "5.3.2024 14:30:00"},
      {45356, "2024-03-05", "5.3.2024"},
      {-1.1, "1899-12-29", "29.12.1899 2:24:00"},
      {-333313, "0987-06-01", "1.6.0987"},
      {2958465.999, "9999-12-31", "31.12.9999 23:58:33"},
      {0.000000001, "1899-12-30", "30.12.1899"},  // rounds to midnight
      // Years below 1000 keep four digits in both forms.
      {-693593, "0001-01-01", "1.1.0001"},
      {-693593.5, "0001-01-01", "1.1.0001 12:00:00"},
      {-675637.25, "0050-03-01", "1.3.0050 6:00:00"},
      {-657435, "0099-12-31", "31.12.0099"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(formatAccessDateIso(c.dayNumber), c.iso);
    EXPECT_EQ(formatAccessDateTimeCzech(c.dayNumber), c.czech);
  }
}

}  // namespace
}  // namespace dravelo

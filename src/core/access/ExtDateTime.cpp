// The text of a Date/Time Extended value. Its stored form is decoded with the row
// (RowDecoding.cpp).
#include <cstdint>
#include <cstdio>
#include <string>

#include "access/AccessFile.h"

namespace dravelo::access {

std::string extDateTimeText(std::int64_t ticks) {
  constexpr std::int64_t kTicksPerDay = 864000000000;
  if (ticks < 0) ticks = 0;
  // Days since 0001-01-01 to a proleptic Gregorian date (days from 0000-03-01 in 400-year eras).
  const std::int64_t z = ticks / kTicksPerDay + 306;
  const std::int64_t era = z / 146097;
  const std::int64_t doe = z - era * 146097;
  const std::int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const std::int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const std::int64_t mp = (5 * doy + 2) / 153;
  const std::int64_t day = doy - (153 * mp + 2) / 5 + 1;
  const std::int64_t month = mp < 10 ? mp + 3 : mp - 9;
  const std::int64_t year = yoe + era * 400 + (month <= 2 ? 1 : 0);
  std::int64_t t = ticks % kTicksPerDay;
  const std::int64_t fraction = t % 10000000;
  t /= 10000000;
  char buffer[48];
  std::snprintf(buffer, sizeof buffer, "%04lld-%02lld-%02lldT%02lld:%02lld:%02lld.%07lld", static_cast<long long>(year),
                static_cast<long long>(month), static_cast<long long>(day), static_cast<long long>(t / 3600),
                static_cast<long long>(t / 60 % 60), static_cast<long long>(t % 60), static_cast<long long>(fraction));
  return buffer;
}

}  // namespace dravelo::access

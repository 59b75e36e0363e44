#include "source/NumberText.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "common/NumberFormat.h"

namespace dravelo::source {

namespace {

// Significant digits (no leading or trailing zeros; "0" for zero) with the decimal exponent of
// the first digit, written in the general notation.
std::string FormatGeneral(bool negative, std::string digits, int exponent) {
  while (digits.size() > 1 && digits.back() == '0') digits.pop_back();
  if (digits == "0") return "0";
  const std::string separator = DecimalSeparator();
  std::string text = negative ? "-" : "";
  if (exponent >= -4 && exponent < 15) {
    if (exponent >= 0) {
      const std::size_t whole = static_cast<std::size_t>(exponent) + 1;
      if (digits.size() <= whole) {
        text += digits;
        text.append(whole - digits.size(), '0');
      } else {
        text += digits.substr(0, whole);
        text += separator;
        text += digits.substr(whole);
      }
    } else {
      text += "0";
      text += separator;
      text.append(static_cast<std::size_t>(-exponent - 1), '0');
      text += digits;
    }
    return text;
  }
  text += digits[0];
  if (digits.size() > 1) {
    text += separator;
    text += digits.substr(1);
  }
  text += "E";
  text += std::to_string(exponent);
  return text;
}

// Splits "d.ddde[+-]xx" (as printf %e and to_chars scientific write it) into digits and exponent.
void SplitScientific(const char* text, bool& negative, std::string& digits, int& exponent) {
  negative = false;
  digits.clear();
  exponent = 0;
  const char* p = text;
  if (*p == '-') {
    negative = true;
    ++p;
  }
  for (; *p && *p != 'e' && *p != 'E'; ++p)
    if (*p >= '0' && *p <= '9') digits += *p;
  if (*p) exponent = std::atoi(p + 1);
  std::size_t lead = 0;
  while (lead + 1 < digits.size() && digits[lead] == '0') ++lead;
  digits.erase(0, lead);
  if (digits.empty()) digits.assign(1, '0');
}

std::string NonFinite(double value) {
  if (std::isnan(value)) return "NAN";
  return value < 0 ? "-INF" : "INF";
}

}  // namespace

std::string FormatDouble(double value) {
  if (!std::isfinite(value)) return NonFinite(value);
  if (value == 0) return "0";
  char buffer[64];
  std::snprintf(buffer, sizeof buffer, "%.14e", value);
  bool negative;
  std::string digits;
  int exponent;
  SplitScientific(buffer, negative, digits, exponent);
  return FormatGeneral(negative, digits, exponent);
}

std::string FormatSingle(float value) {
  if (!std::isfinite(value)) return NonFinite(value);
  if (value == 0) return "0";
  char buffer[64];
  auto result = std::to_chars(buffer, buffer + sizeof buffer - 1, value, std::chars_format::scientific);
  *result.ptr = '\0';
  bool negative;
  std::string digits;
  int exponent;
  SplitScientific(buffer, negative, digits, exponent);
  return FormatGeneral(negative, digits, exponent);
}

std::string Uint128ToString(unsigned __int128 value) {
  if (value == 0) return "0";
  char buffer[48];
  int pos = sizeof buffer;
  while (value != 0) {
    buffer[--pos] = static_cast<char>('0' + static_cast<int>(value % 10));
    value /= 10;
  }
  return std::string(buffer + pos, sizeof buffer - pos);
}

std::string FormatDecimal(bool negative, unsigned __int128 mantissa, int scale) {
  std::string digits = Uint128ToString(mantissa);
  if (mantissa == 0) return "0";
  if (scale <= 0) {
    digits.append(static_cast<std::size_t>(-scale), '0');
    return (negative ? "-" : "") + digits;
  }
  const std::size_t fraction = static_cast<std::size_t>(scale);
  if (digits.size() <= fraction) digits.insert(0, fraction + 1 - digits.size(), '0');
  std::string whole = digits.substr(0, digits.size() - fraction);
  std::string frac = digits.substr(digits.size() - fraction);
  while (!frac.empty() && frac.back() == '0') frac.pop_back();
  std::string text = negative ? "-" : "";
  text += whole;
  if (!frac.empty()) {
    text += DecimalSeparator();
    text += frac;
  }
  return text;
}

std::string FormatCurrency(std::int64_t scaled) {
  const bool negative = scaled < 0;
  // Through unsigned arithmetic so that the most negative value keeps its digits.
  const std::uint64_t magnitude = negative ? 0 - static_cast<std::uint64_t>(scaled) : static_cast<std::uint64_t>(scaled);
  return FormatDecimal(negative, magnitude, 4);
}

}  // namespace dravelo::source

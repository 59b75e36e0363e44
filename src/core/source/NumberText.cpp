#include "source/NumberText.h"

#include <algorithm>
#include <array>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <limits>
#include <string_view>

#include "common/NumberFormat.h"

namespace dravelo::source {

namespace {

// Significant digits (no leading zeros; "0" for zero) with the decimal exponent of the first
// digit, written in the general notation; trailing zeros are dropped here. Nothing is reserved:
// most texts fit in the string itself and need no memory of their own.
std::string formatGeneral(bool negative, std::string_view digits, int exponent) {
  while (digits.size() > 1 && digits.back() == '0') digits.remove_suffix(1);
  if (digits == "0") return "0";
  const std::string& separator = decimalSeparator();
  std::string text;
  if (negative) text += '-';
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
      text += '0';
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
  text += 'E';
  char exponentText[8];
  const auto written = std::to_chars(exponentText, exponentText + sizeof exponentText, exponent);
  text.append(exponentText, written.ptr);
  return text;
}

// A number as to_chars writes it in scientific notation ("-d.ddde[+-]xx"), taken apart.
struct Scientific {
  bool negative = false;
  char digits[48];
  std::size_t count = 0;  // significant digits, the first one not zero (unless the value is 0)
  int exponent = 0;       // of the first digit

  explicit Scientific(std::string_view text) {
    if (!text.empty() && text.front() == '-') {
      negative = true;
      text.remove_prefix(1);
    }
    std::size_t i = 0;
    for (; i < text.size() && text[i] != 'e' && text[i] != 'E'; ++i)
      if (text[i] >= '0' && text[i] <= '9' && count < sizeof digits) digits[count++] = text[i];
    if (i < text.size()) {
      std::size_t e = i + 1;
      if (e < text.size() && text[e] == '+') ++e;
      std::from_chars(text.data() + e, text.data() + text.size(), exponent);
    }
    std::size_t zeros = 0;
    while (zeros + 1 < count && digits[zeros] == '0') ++zeros;
    if (zeros > 0) {
      std::copy(digits + zeros, digits + count, digits);
      count -= zeros;
    }
    if (count == 0) digits[count++] = '0';
  }

  std::string general() const { return formatGeneral(negative, std::string_view(digits, count), exponent); }
};

std::string fromScientific(std::string_view text) { return Scientific(text).general(); }

std::string nonFinite(double value) {
  if (std::isnan(value)) return "NAN";
  return value < 0 ? "-INF" : "INF";
}

// A finite number other than zero.
std::string formatNonZero(double value) {
  char buffer[64];
  auto result = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::scientific);
  Scientific number(std::string_view(buffer, static_cast<std::size_t>(result.ptr - buffer)));
  // The shortest text that reads back (at most 17 digits) is quick to make, and it rounds to 15
  // digits as the double itself does: it lies within half a unit of the double's last place,
  // and if the halfway point of the 15th digit lay between the two, that point (16 digits)
  // would be a shorter or closer text that reads back. Only a shortest text that ends exactly
  // on the halfway point ("...5" as 16th digit) leaves the direction open. Subnormal numbers
  // have a coarser last place. Those two go the slow way: rounded to 15 digits, as printf's
  // %.14e rounds.
  if (number.count > 15) {
    const bool halfway = number.count == 16 && number.digits[15] == '5';
    if (halfway || std::fabs(value) < std::numeric_limits<double>::min()) {
      result = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::scientific, 14);
      return fromScientific(std::string_view(buffer, static_cast<std::size_t>(result.ptr - buffer)));
    }
    const bool up = number.digits[15] >= '5';
    number.count = 15;
    if (up) {
      std::size_t i = number.count;
      while (i > 0 && number.digits[i - 1] == '9') number.digits[--i] = '0';
      if (i > 0) {
        ++number.digits[i - 1];
      } else {  // 999...9 rounds up to 1000...0: one more digit before the point
        number.digits[0] = '1';
        ++number.exponent;
      }
    }
  } else if (std::fabs(value) < std::numeric_limits<double>::min()) {
    result = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::scientific, 14);
    return fromScientific(std::string_view(buffer, static_cast<std::size_t>(result.ptr - buffer)));
  }
  return number.general();
}

}  // namespace

std::string formatDouble(double value) {
  if (!std::isfinite(value)) return nonFinite(value);
  if (value == 0) return "0";
  // Measurements take the same few values again and again: the texts made last are kept by the
  // number's bits, for the separator they were made with.
  struct Kept {
    std::uint64_t bits = 0;  // never zero's: zero is answered above
    std::string text;
  };
  thread_local std::array<Kept, 1024> kept;
  thread_local std::string keptSeparator;
  const std::string& separator = decimalSeparator();
  if (separator != keptSeparator) {
    kept.fill(Kept{});
    keptSeparator = separator;
  }
  const auto bits = std::bit_cast<std::uint64_t>(value);
  Kept& slot = kept[(bits * 0x9E3779B97F4A7C15u) >> 54];
  if (slot.bits != bits) {
    slot.text = formatNonZero(value);
    slot.bits = bits;
  }
  return slot.text;
}

std::string formatSingle(float value) {
  if (!std::isfinite(value)) return nonFinite(value);
  if (value == 0) return "0";
  char buffer[64];
  const auto result = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::scientific);
  return fromScientific(std::string_view(buffer, static_cast<std::size_t>(result.ptr - buffer)));
}

std::string uint128ToString(unsigned __int128 value) {
  if (value == 0) return "0";
  char buffer[48];
  int pos = sizeof buffer;
  while (value != 0) {
    buffer[--pos] = static_cast<char>('0' + static_cast<int>(value % 10));
    value /= 10;
  }
  return std::string(buffer + pos, sizeof buffer - pos);
}

std::string formatDecimal(bool negative, unsigned __int128 mantissa, int scale) {
  std::string digits = uint128ToString(mantissa);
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
    text += decimalSeparator();
    text += frac;
  }
  return text;
}

std::string formatCurrency(std::int64_t scaled) {
  const bool negative = scaled < 0;
  // Through unsigned arithmetic so that the most negative value keeps its digits.
  const std::uint64_t magnitude =
      negative ? 0 - static_cast<std::uint64_t>(scaled) : static_cast<std::uint64_t>(scaled);
  return formatDecimal(negative, magnitude, 4);
}

}  // namespace dravelo::source

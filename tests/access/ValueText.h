/*
 * Gives a reader value a text that a test can compare with a plain string. DescribeValue puts the
 * kind in front of most values, so that an integer 1 and a currency 1 do not look alike. Currency
 * and numeric values go through ScaledText, which works on integers and digits only, so no
 * rounding enters.
 */
#pragma once
// Text forms of reader values in the reference readings' notation, for comparisons
// and readable failure messages.
#include <cstdio>
#include <string>

#include "access/AccessFile.h"

namespace dravelo::accesstest {

// Exact decimal: digits of `mantissa` with `scale` digits after the point,
// trailing zeros and a trailing point removed.
inline std::string ScaledText(bool negative, unsigned __int128 mantissa, int scale) {
  std::string digits;
  // The loop runs at least once so that a zero mantissa still yields "0".
  do {
    digits.insert(digits.begin(), static_cast<char>('0' + static_cast<int>(mantissa % 10)));
    mantissa /= 10;
  } while (mantissa != 0);
  // Zeros are added in front until a digit remains before the point: 833 with scale 4 becomes
  // "00833", then "0.0833". Dropping zeros stops at the point at the latest, so 20000 with scale 4
  // ends as "2".
  if (scale > 0) {
    while (static_cast<int>(digits.size()) <= scale) digits.insert(digits.begin(), '0');
    digits.insert(digits.end() - scale, '.');
    while (digits.back() == '0') digits.pop_back();
    if (digits.back() == '.') digits.pop_back();
  }
  // A negative zero is written as plain "0".
  if (negative && digits != "0") digits.insert(digits.begin(), '-');
  return digits;
}

inline std::string CurrencyText(std::int64_t raw) {
  const bool negative = raw < 0;
  // The lowest 64-bit value has no positive counterpart, so one is added before negating and again
  // afterwards in the wider type.
  const unsigned __int128 magnitude =
      negative ? static_cast<unsigned __int128>(-(raw + 1)) + 1 : static_cast<unsigned __int128>(raw);
  return ScaledText(negative, magnitude, 4);
}

inline std::string DecimalText(const access::Decimal& d) { return ScaledText(d.negative, d.mantissa, d.scale); }

inline std::string Hex(const std::string& bytes) {
  static const char* digits = "0123456789abcdef";
  std::string out;
  // Reading the bytes as unsigned keeps those above 0x7F from becoming negative indexes.
  for (unsigned char b : bytes) {
    out += digits[b >> 4];
    out += digits[b & 15];
  }
  return out;
}

// {XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}; the first three groups are stored little-endian.
inline std::string guidText(const std::string& b) {
  // Checked first because the code below reads bytes 0 to 15.
  if (b.size() != 16) return "<" + std::to_string(b.size()) + " bytes>";
  auto u = [&](int i) { return static_cast<unsigned>(static_cast<unsigned char>(b[i])); };
  char out[40];
  std::snprintf(out, sizeof out, "{%02X%02X%02X%02X-%02X%02X-%02X%02X-%02X%02X-%02X%02X%02X%02X%02X%02X}", u(3), u(2),
                u(1), u(0), u(5), u(4), u(7), u(6), u(8), u(9), u(10), u(11), u(12), u(13), u(14), u(15));
  return out;
}

inline std::string DescribeValue(const access::Value& v) {
  using K = access::Value::Kind;
  char buf[64];
  switch (v.kind) {
    case K::Null:
      return "null";
    case K::Boolean:
      return v.boolean ? "true" : "false";
    case K::Integer:
      return "integer " + std::to_string(v.integer);
    case K::Currency:
      return "currency " + CurrencyText(v.integer);
    case K::Single:
      // Nine significant digits tell any two floats apart, as 17 do for doubles below.
      std::snprintf(buf, sizeof buf, "single %.9g", v.single);
      return buf;
    case K::Double:
      std::snprintf(buf, sizeof buf, "double %.17g", v.real);
      return buf;
    case K::DateTime:
      std::snprintf(buf, sizeof buf, "date %.17g", v.real);
      return buf;
    case K::Numeric:
      return "numeric " + DecimalText(v.numeric);
    case K::Text:
      return "text \"" + v.bytes + "\"";
    case K::Binary:
      return "binary " + Hex(v.bytes);
    case K::Guid:
      return "guid " + guidText(v.bytes);
    case K::Unsupported:
      return "unsupported";
  }
  return "?";
}

}  // namespace dravelo::accesstest

#pragma once
// Text forms of the numeric values a source query delivers. All use the process-wide decimal
// separator (common/NumberFormat.h) and never a thousands separator.
#include <cstdint>
#include <string>

namespace dravelo::source {

// A Double: at most 15 significant digits, no trailing zeros (0.1 + 0.2 gives "0,3").
// Plain notation for magnitudes from 1E-4 below 1E15, otherwise "1,5E20", "1E-5".
std::string formatDouble(double value);

// A Single: the shortest decimal that reads back as the same 32-bit value (0.1f gives "0,1"),
// in the same notation as formatDouble().
std::string formatSingle(float value);

// Currency, stored as a count of ten-thousandths: exact, no trailing zeros ("12,5", "-0,0001").
std::string formatCurrency(std::int64_t scaled);

// An exact decimal: mantissa / 10^scale, exact, no trailing zeros after the separator.
std::string formatDecimal(bool negative, unsigned __int128 mantissa, int scale);

// Decimal digits of an unsigned 128-bit number.
std::string uint128ToString(unsigned __int128 value);

}  // namespace dravelo::source

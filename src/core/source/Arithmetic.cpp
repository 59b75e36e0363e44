/*
 * Works out the type of a sum of columns and then adds up the values of a row by that plan.
 * planSum folds the column types from left to right into one result type per step, and evaluateSum
 * walks the operands in the same order, letting addInto convert both sides to the type of the
 * step. The order matters, because two texts are joined while a text next to a number is read as a
 * number. Overflow of whole, currency and decimal sums and unsuitable types end in a SourceError.
 */
#include "source/Arithmetic.h"

#include <charconv>
#include <cmath>
#include <limits>

#include "common/NumberFormat.h"
#include "source/NumberText.h"
#include "source/SourceMessages.h"

namespace dravelo::source::detail {

namespace {

using access::ColumnType;
using access::Value;
using Kind = access::Value::Kind;

// The largest mantissa of an Access Decimal (96 bits).
constexpr unsigned __int128 kDecimalMax = (static_cast<unsigned __int128>(1) << 96) - 1;
constexpr int kDecimalMaxScale = 28;

// The width is the size in bytes of a whole-number column and 0 for other types; promote needs it
// to choose between Single and Double. A column type that cannot be added throws here, before any
// value is looked at.
void operandType(const access::ColumnInfo& column, SumType& type, int& width) {
  width = 0;
  switch (static_cast<ColumnType>(column.typeCode)) {
    case ColumnType::Boolean:
      type = SumType::Whole;
      width = 2;
      return;
    case ColumnType::Byte:
      type = SumType::Whole;
      width = 1;
      return;
    case ColumnType::Integer:
      type = SumType::Whole;
      width = 2;
      return;
    case ColumnType::Long:
      type = SumType::Whole;
      width = 4;
      return;
    case ColumnType::BigInt:
      type = SumType::Whole;
      width = 8;
      return;
    case ColumnType::Currency:
      type = SumType::Currency;
      return;
    case ColumnType::Single:
      type = SumType::Single;
      return;
    case ColumnType::Double:
      type = SumType::Double;
      return;
    case ColumnType::DateTime:
    case ColumnType::ExtDateTime:
      type = SumType::Date;
      return;
    case ColumnType::Text:
    case ColumnType::Memo:
      type = SumType::Text;
      return;
    case ColumnType::Numeric:
      type = SumType::Decimal;
      return;
    default:
      throw SourceError(kExpressionTypeMismatch);
  }
}

// The checks run from the strongest type down, so their order is the rule: Decimal with Double
// gives Double, and Date wins over everything. The inputs are taken by value, which lets planSum
// pass its running result as both input and output.
void promote(SumType a, int wa, SumType b, int wb, SumType& type, int& width) {
  width = 0;
  auto either = [&](SumType t) { return a == t || b == t; };
  if (either(SumType::Date))
    type = SumType::Date;
  else if (a == SumType::Text && b == SumType::Text)
    type = SumType::Text;
  else if (either(SumType::Double) || either(SumType::Text))
    type = SumType::Double;
  else if (either(SumType::Decimal))
    type = SumType::Decimal;
  else if (either(SumType::Currency))
    type = SumType::Currency;
  else if (either(SumType::Single)) {
    // Only Single and Whole can be left at this point. Single with a 2-byte column stays Single,
    // but a 4-byte or wider one gives Double, since a float holds only 24 significant bits.
    const int otherWidth = a == SumType::Single ? (b == SumType::Whole ? wb : 0) : wa;
    type = otherWidth >= 4 ? SumType::Double : SumType::Single;
  } else {
    type = SumType::Whole;
    width = std::max(wa, wb);
  }
}

double parseNumberText(const std::string& text) {
  std::size_t begin = 0, end = text.size();
  while (begin < end && (text[begin] == ' ' || text[begin] == '\t')) ++begin;
  while (end > begin && (text[end - 1] == ' ' || text[end - 1] == '\t')) --end;
  std::string s = text.substr(begin, end - begin);
  const std::string& separator = decimalSeparator();
  if (separator != ".") {
    // Only the first separator is replaced, so with a decimal comma "1,5" reads as 1.5, while
    // "1,2,3" keeps a comma and is refused below.
    const auto at = s.find(separator);
    if (at != std::string::npos) s.replace(at, separator.size(), ".");
  }
  // from_chars does not accept a leading plus sign.
  if (!s.empty() && s[0] == '+') s.erase(0, 1);
  double value = 0;
  const auto result = std::from_chars(s.data(), s.data() + s.size(), value);
  // The whole trimmed text must be consumed, so "12 kg" and blank text are errors, not 12 and 0.
  if (s.empty() || result.ec != std::errc() || result.ptr != s.data() + s.size()) {
    throw SourceError(textNotANumberMessage(text));
  }
  return value;
}

// True counts as -1 in these conversions, as in Access, so two checked Yes/No columns add up to
// -2.
std::int64_t toWhole(const Value& v) {
  if (v.kind == Kind::Boolean) return v.boolean ? -1 : 0;
  if (v.kind == Kind::Integer) return v.integer;
  throw SourceError(kExpressionTypeMismatch);
}

double decimalToDouble(const access::Decimal& d) {
  // Parsing "125e-2" rounds once, to the double nearest 1.25; converting the mantissa and then
  // dividing could round twice.
  const std::string text = uint128ToString(d.mantissa) + "e" + std::to_string(-d.scale);
  double value = 0;
  std::from_chars(text.data(), text.data() + text.size(), value);
  return d.negative ? -value : value;
}

double toDouble(const Value& v) {
  switch (v.kind) {
    case Kind::Boolean:
      return v.boolean ? -1 : 0;
    case Kind::Integer:
      return static_cast<double>(v.integer);
    case Kind::Currency:
      // Currency is held as a whole number of ten-thousandths: 12500 is 1.25.
      return static_cast<double>(v.integer) / 10000.0;
    case Kind::Single:
      return v.single;
    case Kind::Double:
    case Kind::DateTime:
      return v.real;
    case Kind::Numeric:
      return decimalToDouble(v.numeric);
    case Kind::Text:
      return parseNumberText(v.bytes);
    default:
      throw SourceError(kExpressionTypeMismatch);
  }
}

// Handles just the kinds that promote can leave in a Single step; Currency, Decimal, Double or
// Text beside a Single leads to another type.
float toSingle(const Value& v) {
  switch (v.kind) {
    case Kind::Boolean:
      return v.boolean ? -1.0f : 0.0f;
    case Kind::Integer:
      return static_cast<float>(v.integer);
    case Kind::Single:
      return v.single;
    default:
      throw SourceError(kExpressionTypeMismatch);
  }
}

std::int64_t toCurrency(const Value& v) {
  switch (v.kind) {
    case Kind::Boolean:
      return v.boolean ? -10000 : 0;
    case Kind::Integer: {
      std::int64_t scaled;
      if (__builtin_mul_overflow(v.integer, 10000, &scaled)) throw SourceError(kOverflow);
      return scaled;
    }
    case Kind::Currency:
      return v.integer;
    case Kind::Single: {
      // Rounded to four places, ties to even, as the engine converts to Currency.
      const double scaled = std::nearbyint(static_cast<double>(v.single) * 10000.0);
      // 9223372036854775807.0 is rounded to 2^63 as a double, hence >= above but < below, where
      // -2^63 itself still fits. The isfinite test is needed for NaN, which passes both
      // comparisons.
      if (!std::isfinite(scaled) || scaled >= 9223372036854775807.0 || scaled < -9223372036854775808.0) {
        throw SourceError(kOverflow);
      }
      return static_cast<std::int64_t>(scaled);
    }
    default:
      throw SourceError(kExpressionTypeMismatch);
  }
}

// 10^38 is the largest power that fits in 128 bits, so n must not exceed 38.
unsigned __int128 pow10(int n) {
  unsigned __int128 p = 1;
  for (int i = 0; i < n; ++i) p *= 10;
  return p;
}

access::Decimal makeDecimal(std::int64_t value, int scale) {
  access::Decimal d;
  d.negative = value < 0;
  // Negating as unsigned gives the right magnitude even for the smallest 64-bit value, whose
  // signed negation would overflow.
  d.mantissa = d.negative ? 0 - static_cast<std::uint64_t>(value) : static_cast<std::uint64_t>(value);
  d.scale = scale;
  return d;
}

// Drops `digits` decimal places, rounding ties to even.
void dropDigits(access::Decimal& d, int digits) {
  const unsigned __int128 divisor = pow10(digits);
  unsigned __int128 q = d.mantissa / divisor;
  const unsigned __int128 r = d.mantissa % divisor;
  const unsigned __int128 half = divisor / 2;
  // With one digit dropped, 25 becomes 2 and 35 becomes 4, because a tie goes to the even
  // quotient.
  if (r > half || (r == half && (q & 1))) ++q;
  d.mantissa = q;
  d.scale -= digits;
}

// Goes through the shortest decimal text of the float, so 0.1f becomes exactly 0.1 instead of its
// binary expansion. The text "1.5e+00" gives mantissa 15, two digits and exponent 0, so the shift
// is -1 and the scale 1.
access::Decimal singleToDecimal(float f) {
  if (!std::isfinite(f)) throw SourceError(kOverflow);
  char buffer[64];
  auto result = std::to_chars(buffer, buffer + sizeof buffer, f, std::chars_format::scientific);
  access::Decimal d;
  const char* p = buffer;
  if (*p == '-') {
    d.negative = true;
    ++p;
  }
  int digits = 0;
  for (; p < result.ptr && *p != 'e'; ++p) {
    if (*p < '0' || *p > '9') continue;
    d.mantissa = d.mantissa * 10 + static_cast<unsigned>(*p - '0');
    ++digits;
  }
  int exponent = 0;
  // from_chars takes a minus sign but no plus, so the plus is skipped.
  if (p < result.ptr) std::from_chars(p + 1 + (p[1] == '+' ? 1 : 0), result.ptr, exponent);
  // value = mantissa * 10^(exponent - (digits - 1))
  const int shift = exponent - (digits - 1);
  if (shift >= 0) {
    if (shift > 38) throw SourceError(kOverflow);
    // The product stays near the float's own value, which is below 2^128, so it cannot wrap before
    // the 96-bit check.
    d.mantissa *= pow10(shift);
    d.scale = 0;
  } else {
    d.scale = -shift;
    if (d.scale > kDecimalMaxScale) dropDigits(d, d.scale - kDecimalMaxScale);
  }
  if (d.mantissa > kDecimalMax) throw SourceError(kOverflow);
  // A tiny negative value may have been rounded to zero, which must not keep its sign.
  if (d.mantissa == 0) d.negative = false;
  return d;
}

access::Decimal toDecimal(const Value& v) {
  switch (v.kind) {
    case Kind::Boolean:
      return makeDecimal(v.boolean ? -1 : 0, 0);
    case Kind::Integer:
      return makeDecimal(v.integer, 0);
    case Kind::Currency:
      return makeDecimal(v.integer, 4);
    case Kind::Single:
      return singleToDecimal(v.single);
    case Kind::Numeric:
      return v.numeric;
    default:
      throw SourceError(kExpressionTypeMismatch);
  }
}

void rescale(access::Decimal& d, int scale) {
  while (d.scale < scale) {
    // Checked before multiplying, so the mantissa never passes 96 bits here.
    if (d.mantissa > kDecimalMax / 10) throw SourceError(kOverflow);
    d.mantissa *= 10;
    ++d.scale;
  }
}

// Both sides are brought to the larger scale first: 1.5 and -0.25 become 150 and -25 at scale 2,
// giving 125, or 1.25. Two 96-bit mantissas cannot overflow 128 bits, so checking the sum
// afterwards is enough.
access::Decimal addDecimal(access::Decimal a, access::Decimal b) {
  const int scale = std::max(a.scale, b.scale);
  rescale(a, scale);
  rescale(b, scale);
  access::Decimal r;
  r.scale = scale;
  if (a.negative == b.negative) {
    r.mantissa = a.mantissa + b.mantissa;
    r.negative = a.negative;
    if (r.mantissa > kDecimalMax) throw SourceError(kOverflow);
  } else if (a.mantissa >= b.mantissa) {
    r.mantissa = a.mantissa - b.mantissa;
    r.negative = a.negative;
  } else {
    r.mantissa = b.mantissa - a.mantissa;
    r.negative = b.negative;
  }
  if (r.mantissa == 0) r.negative = false;
  return r;
}

// Adds `b` to the running sum `acc` in place; `acc` then has the kind of `type`. Each result
// is computed from both operands before `acc` changes.
void addInto(Value& acc, const Value& b, SumType type) {
  switch (type) {
    case SumType::Whole: {
      std::int64_t r;
      if (__builtin_add_overflow(toWhole(acc), toWhole(b), &r)) throw SourceError(kOverflow);
      acc.kind = Kind::Integer;
      acc.integer = r;
      break;
    }
    case SumType::Single: {
      const float r = toSingle(acc) + toSingle(b);
      acc.kind = Kind::Single;
      acc.single = r;
      break;
    }
    case SumType::Double:
    case SumType::Date: {
      const double r = toDouble(acc) + toDouble(b);
      acc.kind = type == SumType::Double ? Kind::Double : Kind::DateTime;
      acc.real = r;
      break;
    }
    case SumType::Currency: {
      std::int64_t r;
      if (__builtin_add_overflow(toCurrency(acc), toCurrency(b), &r)) throw SourceError(kOverflow);
      acc.kind = Kind::Currency;
      acc.integer = r;
      break;
    }
    case SumType::Decimal: {
      const access::Decimal r = addDecimal(toDecimal(acc), toDecimal(b));
      acc.kind = Kind::Numeric;
      acc.numeric = r;
      break;
    }
    case SumType::Text:
      if (acc.kind != Kind::Text || b.kind != Kind::Text) throw SourceError(kExpressionTypeMismatch);
      acc.bytes += b.bytes;
      // Returns early to keep the joined text, which the line after the switch would clear.
      return;
  }
  acc.bytes.clear();  // a text operand read as a number leaves no text behind
}

}  // namespace

// stepTypes[i] is the type of the sum once column i is included. Integer, Long and Single columns
// give Whole, Whole and Double, as the width has grown to 4 by the time the Single arrives.
SumPlan planSum(const std::vector<access::ColumnInfo>& columns) {
  SumPlan plan;
  int width = 0;
  for (std::size_t i = 0; i < columns.size(); ++i) {
    SumType type;
    int w;
    operandType(columns[i], type, w);
    plan.operandTypes.push_back(type);
    plan.operandWidths.push_back(w);
    if (i == 0) {
      plan.result = type;
      width = w;
    } else {
      promote(plan.result, width, type, w, plan.result, width);
    }
    plan.stepTypes.push_back(plan.result);
  }
  return plan;
}

// Whole sums are LargeInt whatever the column widths, since addInto adds them in 64 bits. Joined
// text is Memo because it can outgrow a Text column.
FieldType sumFieldType(SumType type) {
  switch (type) {
    case SumType::Whole:
      return FieldType::LargeInt;
    case SumType::Single:
      return FieldType::Single;
    case SumType::Double:
      return FieldType::Double;
    case SumType::Currency:
      return FieldType::Currency;
    case SumType::Decimal:
      return FieldType::Decimal;
    case SumType::Text:
      return FieldType::Memo;
    case SumType::Date:
      return FieldType::DateTime;
  }
  return FieldType::Unsupported;
}

// One null operand makes the whole sum null. There must be at least one operand, and no more than
// the plan has columns, in the same order.
Value evaluateSum(const SumPlan& plan, std::span<const Value* const> operands) {
  for (const Value* v : operands)
    if (v->kind == Kind::Null) return Value{};
  Value sum = *operands[0];
  // Texts "1" and "2" followed by the number 3 first join to "12" and then add up to 15. The first
  // operand is taken as it is, so stepTypes[0] is not used.
  for (std::size_t i = 1; i < operands.size(); ++i) addInto(sum, *operands[i], plan.stepTypes[i]);
  return sum;
}

}  // namespace dravelo::source::detail

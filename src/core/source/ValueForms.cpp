/*
 * Turns stored values into forms that can be matched, sorted or shown, choosing by the value's
 * kind or the column's type code. Ids take the exact path through exactNumber(), join keys try
 * wholeValue() and then fall back to a double, and ordering compares numbers as long double, so
 * the three differ in precision for fractions. Text goes through foldedText() on all three paths,
 * so a change to the folding shifts Id matching, joins and order together. The functions keep no
 * state between calls and need no order among them.
 */
#include "source/ValueForms.h"

#include <charconv>
#include <cmath>
#include <cstdio>

#include "common/AccessDate.h"
#include "common/ConvertError.h"
#include "common/Utf8.h"
#include "source/NumberText.h"

namespace dravelo::source::detail {

using access::ColumnInfo;
using access::ColumnType;
using access::Value;
using Kind = access::Value::Kind;

// The supported flag is tested before the type code, so an unsupported column stays Unsupported
// even when its code has a case below. Unknown codes end the same way.
FieldType fieldTypeOf(const ColumnInfo& column) {
  if (!column.supported) return FieldType::Unsupported;
  switch (static_cast<ColumnType>(column.typeCode)) {
    case ColumnType::Boolean:
      return FieldType::Boolean;
    case ColumnType::Byte:
      return FieldType::Byte;
    case ColumnType::Integer:
      return FieldType::SmallInt;
    case ColumnType::Long:
      return FieldType::Integer;
    case ColumnType::BigInt:
      return FieldType::LargeInt;
    case ColumnType::Currency:
      return FieldType::Currency;
    case ColumnType::Single:
      return FieldType::Single;
    case ColumnType::Double:
      return FieldType::Double;
    case ColumnType::DateTime:
    case ColumnType::ExtDateTime:
      return FieldType::DateTime;
    case ColumnType::Text:
      return FieldType::Text;
    case ColumnType::Memo:
      return FieldType::Memo;
    case ColumnType::Numeric:
      return FieldType::Decimal;
    case ColumnType::Guid:
      return FieldType::Guid;
    case ColumnType::Binary:
    case ColumnType::Ole:
      return FieldType::Binary;
    default:
      return FieldType::Unsupported;
  }
}

namespace {

// The first three groups are stored low byte first and are swapped for printing; the last eight
// bytes print in stored order. The cast through unsigned char keeps bytes from 80 hex up from
// being sign-extended into eight digits.
std::string guidText(const std::string& b) {
  if (b.size() != 16) return "(GUID)";
  const auto u = [&](int i) { return static_cast<unsigned>(static_cast<unsigned char>(b[i])); };
  char text[40];
  std::snprintf(text, sizeof text, "{%02X%02X%02X%02X-%02X%02X-%02X%02X-%02X%02X-%02X%02X%02X%02X%02X%02X}", u(3), u(2),
                u(1), u(0), u(5), u(4), u(7), u(6), u(8), u(9), u(10), u(11), u(12), u(13), u(14), u(15));
  return text;
}

// A number's one exact form: ±magnitude * 2^twos * 5^fives, the magnitude free of both factors, so
// that equal values of any two types have equal forms. A whole number within 64 bits is kept as that number.
IdValue exactNumber(bool negative, unsigned __int128 magnitude, int twos, int fives) {
  // Zero must leave here: it divides by 2 and 5 without end, so the loops below would never stop.
  if (magnitude == 0) return IdValue(0);
  while ((magnitude & 1) == 0) {
    magnitude >>= 1;
    ++twos;
  }
  while (magnitude % 5 == 0) {
    magnitude /= 5;
    ++fives;
  }
  // Only a number with no negative power left is whole. Currency 2.5 arrives as 25000 with -4 and
  // -4, and 25000 is 2^3 * 5^5, so it ends as 1p-1q1; the double 2.5 reduces to the same text.
  if (twos >= 0 && fives >= 0) {
    using Wide = unsigned __int128;
    // A negative number may reach 2^63, one more than a positive one, so the lowest 64-bit integer
    // still counts as whole.
    const Wide limit = negative ? (Wide{1} << 63) : (Wide{1} << 63) - 1;
    Wide whole = magnitude;
    bool fits = whole <= limit;
    // Each loop stops at the first product over the limit, so a factor is only applied to a value
    // of at most 2^63 and 128 bits cannot overflow, however large the power.
    for (int i = 0; i < twos && fits; ++i) fits = (whole *= 2) <= limit;
    for (int i = 0; i < fives && fits; ++i) fits = (whole *= 5) <= limit;
    if (fits) {
      const auto w = static_cast<std::uint64_t>(whole);
      return IdValue(negative ? static_cast<std::int64_t>(0 - w) : static_cast<std::int64_t>(w));
    }
  }
  return IdValue(IdValue::Kind::Number, (negative ? "-" : "") + uint128ToString(magnitude) + "p" +
                                            std::to_string(twos) + "q" + std::to_string(fives));
}

// A double is its 53-bit significand times a power of two, exactly.
IdValue exactDouble(double d) {
  if (!std::isfinite(d)) return {};  // NaN equals nothing; an infinite Id is no Id
  if (d == 0) return IdValue(0);
  int exponent = 0;
  const double fraction = std::frexp(std::fabs(d), &exponent);
  // frexp() gives a fraction from 0.5 up to but not including 1, so 53 binary places up it is an
  // integer below 2^53 and the cast drops nothing. The exponent is lowered by 53 to match.
  const auto significand = static_cast<std::uint64_t>(std::ldexp(fraction, 53));
  return exactNumber(d < 0, significand, exponent - 53, 0);
}

}  // namespace

std::string foldedText(const std::string& text) {
  std::u32string cps = utf8::decode(text);
  for (char32_t& c : cps) c = utf8::foldCase(c);
  return utf8::encode(cps);
}

IdValue idOf(const Value& v) {
  switch (v.kind) {
    case Kind::Integer:
      return IdValue(v.integer);
    case Kind::Boolean:
      // True is -1, as in wholeValue() and compareForOrder(), so it equals the Integer -1.
      return IdValue(v.boolean ? -1 : 0);
    case Kind::Currency: {
      const auto raw = static_cast<std::uint64_t>(v.integer);
      // Currency counts ten-thousandths, and 10^-4 is 2^-4 * 5^-4. The magnitude is negated as
      // unsigned because the lowest 64-bit integer has no positive signed counterpart.
      return exactNumber(v.integer < 0, v.integer < 0 ? 0 - raw : raw, -4, -4);
    }
    case Kind::Single:
      return exactDouble(v.single);
    case Kind::Double:
    case Kind::DateTime:
      return exactDouble(v.real);
    case Kind::Numeric:
      return exactNumber(v.numeric.negative, v.numeric.mantissa, -v.numeric.scale, -v.numeric.scale);
    case Kind::Text:
      return IdValue(IdValue::Kind::Text, foldedText(v.bytes));
    case Kind::Guid:
      return IdValue(IdValue::Kind::Guid, v.bytes);
    default:
      return {};
  }
}

// Null and an empty Text both give an empty string, so callers must look at the kind to tell them
// apart. Text keeps its letter case here.
std::string textForm(const Value& v) {
  switch (v.kind) {
    case Kind::Null:
      return {};
    case Kind::Boolean:
      return v.boolean ? "True" : "False";
    case Kind::Integer:
      return std::to_string(v.integer);
    case Kind::Currency:
      return formatCurrency(v.integer);
    case Kind::Single:
      return formatSingle(v.single);
    case Kind::Double:
      return formatDouble(v.real);
    case Kind::DateTime:
      try {
        return formatAccessDateTimeCzech(v.real);
      } catch (const ConvertError&) {
        return formatDouble(v.real);  // outside the calendar Access knows: the plain day number
      }
    case Kind::Numeric:
      return formatDecimal(v.numeric.negative, v.numeric.mantissa, v.numeric.scale);
    case Kind::Text:
      return v.bytes;
    case Kind::Binary:
      return "(Binary)";
    case Kind::Guid:
      return guidText(v.bytes);
    case Kind::Unsupported:
      return "(Unsupported)";
  }
  return {};
}

// Dates count as numbers because they are held as day numbers, and Memo joins Text. Only the type
// code is read, not the supported flag.
Category categoryOf(const ColumnInfo& c) {
  switch (static_cast<ColumnType>(c.typeCode)) {
    case ColumnType::Boolean:
    case ColumnType::Byte:
    case ColumnType::Integer:
    case ColumnType::Long:
    case ColumnType::Currency:
    case ColumnType::Single:
    case ColumnType::Double:
    case ColumnType::DateTime:
    case ColumnType::Numeric:
    case ColumnType::BigInt:
    case ColumnType::ExtDateTime:
      return Category::Number;
    case ColumnType::Text:
    case ColumnType::Memo:
      return Category::Text;
    case ColumnType::Guid:
      return Category::Guid;
    default:
      return Category::Other;
  }
}

// The leading letter keeps kinds apart: Text "1" gives t1, while the number 1 gives i1 from any
// numeric type.
std::optional<std::string> joinKey(const Value& v) {
  if (v.kind == Kind::Null || v.kind == Kind::Unsupported) return std::nullopt;
  if (v.kind == Kind::Text) return "t" + foldedText(v.bytes);
  if (v.kind == Kind::Guid) return "g" + v.bytes;
  if (v.kind == Kind::Binary) return "b" + v.bytes;
  if (auto whole = wholeValue(v)) return "i" + std::to_string(*whole);
  double d = 0;
  switch (v.kind) {
    case Kind::Currency:
      d = static_cast<double>(v.integer) / 10000.0;
      break;
    case Kind::Single:
      d = v.single;
      break;
    case Kind::Numeric: {
      // Parsing decimal text rounds once, to the nearest double, so Numeric 0.1 (1e-1) gets the
      // same key as Double 0.1.
      const std::string text = uint128ToString(v.numeric.mantissa) + "e" + std::to_string(-v.numeric.scale);
      std::from_chars(text.data(), text.data() + text.size(), d);
      if (v.numeric.negative) d = -d;
      break;
    }
    // Double and DateTime come here; Boolean and Integer have already returned, being whole in
    // every case.
    default:
      d = v.real;
      break;
  }
  char buffer[40];
  // Seventeen significant digits tell any two different doubles apart. A Single is widened first,
  // so Single 0.1 gives d0.10000000149011612 and does not join Double 0.1.
  std::snprintf(buffer, sizeof buffer, "d%.17g", d);
  return std::string(buffer);
}

int compareForOrder(const Value& a, const Value& b) {
  const bool an = a.kind == Kind::Null, bn = b.kind == Kind::Null;
  // Two nulls compare equal, and a single null sorts before any value.
  if (an || bn) return an == bn ? 0 : (an ? -1 : 1);
  if (a.kind == Kind::Text && b.kind == Kind::Text) {
    const std::u32string x = utf8::decode(foldedText(a.bytes)), y = utf8::decode(foldedText(b.bytes));
    return x < y ? -1 : (y < x ? 1 : 0);
  }
  auto number = [](const Value& v, long double& out) {
    switch (v.kind) {
      case Kind::Boolean:
        out = v.boolean ? -1 : 0;
        return true;
      case Kind::Integer:
        out = v.integer;
        return true;
      case Kind::Currency:
        out = static_cast<long double>(v.integer) / 10000;
        return true;
      case Kind::Single:
        out = v.single;
        return true;
      case Kind::Double:
      case Kind::DateTime:
        out = v.real;
        return true;
      case Kind::Numeric: {
        long double m = static_cast<long double>(v.numeric.mantissa);
        for (int i = 0; i < v.numeric.scale; ++i) m /= 10;
        out = v.numeric.negative ? -m : m;
        return true;
      }
      default:
        return false;
    }
  };
  long double x, y;
  // x and y start unset and are read only when both calls have returned true.
  if (number(a, x) && number(b, y)) return x < y ? -1 : (y < x ? 1 : 0);
  // Guid and Binary values are ordered by their stored bytes, which for a Guid is not the order of
  // its printed text.
  if (a.bytes != b.bytes) return a.bytes < b.bytes ? -1 : 1;
  return 0;
}

}  // namespace dravelo::source::detail

#pragma once
// Internal: what the queries make of stored values: the declared field type, the text form, the
// whole number, the key of an equality join and the engine's ascending order.
#include <cmath>
#include <cstdint>
#include <optional>
#include <string>

#include "access/AccessFile.h"
#include "source/IdValue.h"
#include "source/SourceDatabase.h"

namespace dravelo::source::detail {

FieldType fieldTypeOf(const access::ColumnInfo& column);

// The text form of a value (empty for null).
std::string textForm(const access::Value& value);

// The value as a whole number when it is one (for comparisons with an integer Id). Inline: it
// runs for every row a query filters or joins.
inline std::optional<std::int64_t> wholeValue(const access::Value& v) {
  using Kind = access::Value::Kind;
  switch (v.kind) {
    case Kind::Boolean:
      return v.boolean ? -1 : 0;
    case Kind::Integer:
      return v.integer;
    case Kind::Currency:
      if (v.integer % 10000 != 0) return std::nullopt;
      return v.integer / 10000;
    case Kind::Single:
    case Kind::Double:
    case Kind::DateTime: {
      const double d = v.kind == Kind::Single ? static_cast<double>(v.single) : v.real;
      if (!std::isfinite(d) || d != std::trunc(d) || d < -9223372036854775808.0 || d >= 9223372036854775808.0)
        return std::nullopt;
      return static_cast<std::int64_t>(d);
    }
    case Kind::Numeric: {
      unsigned __int128 divisor = 1;
      for (int i = 0; i < v.numeric.scale; ++i) divisor *= 10;
      if (v.numeric.scale < 0 || v.numeric.mantissa % divisor != 0) return std::nullopt;
      const unsigned __int128 whole = v.numeric.mantissa / divisor;
      if (whole > static_cast<unsigned __int128>(INT64_MAX)) return std::nullopt;
      const auto w = static_cast<std::int64_t>(whole);
      return v.numeric.negative ? -w : w;
    }
    default:
      return std::nullopt;
  }
}

// What a column's values may be compared or joined with.
enum class Category { Number, Text, Guid, Other };
Category categoryOf(const access::ColumnInfo& column);

// The value as a key of an equality join; nullopt for null (which joins nothing).
std::optional<std::string> joinKey(const access::Value& value);

// joinKey()'s "i" keys as the number: the whole number of a value that is not text or bytes.
inline std::optional<std::int64_t> wholeJoinKey(const access::Value& v) {
  using Kind = access::Value::Kind;
  switch (v.kind) {
    case Kind::Null:
    case Kind::Unsupported:
    case Kind::Text:
    case Kind::Guid:
    case Kind::Binary:
      return std::nullopt;
    default:
      return wholeValue(v);
  }
}

// The exact value of a stored value as an Id; null for null, non-finite numbers and bytes.
IdValue idOf(const access::Value& value);

// Text with its letter case folded, as text joins and ordering compare it.
std::string foldedText(const std::string& text);

// Ascending order of the engine: null first, then by value.
int compareForOrder(const access::Value& a, const access::Value& b);

}  // namespace dravelo::source::detail

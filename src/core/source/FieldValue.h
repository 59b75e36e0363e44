#pragma once
// One column's value of the current row as a typed value, for writing it on without going
// through text. Texts are views: valid until the data set moves (or the scratch string changes).
#include <cstdint>
#include <string>
#include <string_view>
#include <variant>

namespace dravelo::access {
struct Value;
}

namespace dravelo::source {

// An Access day number (days since 30 December 1899, the fraction the time of day).
struct DayNumber {
  double value;
};

// A number that is no whole number (Currency, Single, Double, exact Decimal), in its exact decimal
// text form with the process decimal separator, as SourceField::asText gives it. The target takes
// this form and never the binary value: a Double 0.1 + 0.2 is written as 0,3.
struct DecimalText {
  std::string_view text;
};

// Null (monostate); a whole number (Byte, Integer, Long, BigInt); Yes/No; a date; a decimal form;
// a text (Text and Memo as stored; GUID, binary and other values in their text form).
using FieldValue = std::variant<std::monostate, std::int64_t, bool, DayNumber, DecimalText, std::string_view>;

namespace detail {
// `scratch` holds a formatted form where the stored value has none of its own.
FieldValue fieldValueOf(const access::Value& value, std::string& scratch);
}  // namespace detail

}  // namespace dravelo::source

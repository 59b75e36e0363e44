/*
 * Passes whole numbers, flags and dates on by value, and texts as views into the value itself or
 * into the caller's scratch.
 */
#include "source/FieldValue.h"

#include "access/AccessFile.h"
#include "source/ValueForms.h"

namespace dravelo::source::detail {

FieldValue fieldValueOf(const access::Value& v, std::string& scratch) {
  using Kind = access::Value::Kind;
  switch (v.kind) {
    case Kind::Null:
      return {};
    case Kind::Boolean:
      return v.boolean;
    case Kind::Integer:
      return v.integer;
    case Kind::DateTime:
      return DayNumber{v.real};
    case Kind::Text:
      // Views v's own bytes, so v must outlive the result; scratch stays untouched.
      return std::string_view(v.bytes);
    case Kind::Currency:
    case Kind::Single:
    case Kind::Double:
    case Kind::Numeric:
      scratch = textForm(v);
      return DecimalText{scratch};
    default:
      scratch = textForm(v);
      return std::string_view(scratch);
  }
}

}  // namespace dravelo::source::detail

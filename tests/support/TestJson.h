#pragma once
// A small JSON reader for the tests: objects keep their members in document order, numbers
// keep the text they were written with, strings are decoded to UTF-8 (\u escapes and
// surrogate pairs included). Canonical() writes a value back in one fixed form, so that two
// JSON texts can be compared value by value.
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace dravelo::testjson {

struct Json {
  enum class Kind { Null, Bool, Number, String, Array, Object } kind = Kind::Null;
  bool boolean = false;
  std::string text;  // Number: as written; String: decoded UTF-8
  std::vector<Json> items;
  std::vector<std::pair<std::string, Json>> members;  // in document order

  bool isNull() const { return kind == Kind::Null; }
  bool has(std::string_view key) const;
  // Throws std::runtime_error when there is no such member.
  const Json& operator[](std::string_view key) const;
  long long integer() const { return std::stoll(text); }
  // No blanks, strings re-escaped the same way every time.
  std::string canonical() const;
};

// Throws std::runtime_error on malformed text.
Json parseJson(std::string_view text);

}  // namespace dravelo::testjson

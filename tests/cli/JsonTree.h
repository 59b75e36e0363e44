#pragma once
// A small JSON reader for the tests: parses a document into a tree and writes any value back
// in one canonical form, so that two JSON texts can be compared value by value.
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace dravelo::exporttest {

struct Json {
  enum class Kind { Null, Bool, Number, String, Array, Object } kind = Kind::Null;
  bool boolean = false;
  std::string text;  // Number: as written; String: decoded UTF-8
  std::vector<Json> items;
  std::vector<std::pair<std::string, Json>> members;  // in document order

  const Json& operator[](std::string_view key) const {
    for (const auto& [k, v] : members)
      if (k == key) return v;
    throw std::runtime_error("json: no member " + std::string(key));
  }
  // One canonical text: no blanks, strings re-escaped the same way every time.
  std::string Canonical() const;
};

Json ParseJson(std::string_view text);

}  // namespace dravelo::exporttest

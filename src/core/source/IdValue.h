#pragma once
// The exact value of an Id, for asking for the rows that refer to it.
#include <cstdint>
#include <string>

namespace dravelo::source {

// The stored value of an Id column as a join compares it: a whole number by its value whatever
// its type (a Double 2 is the Long 2), any other number by its exact value, never rounded (a
// Double 1.5 is the Currency 1.5 and nothing else), text as text with letter case ignored, as
// Access compares text. A null Id refers to nothing. As small as an integer and a pointer, so
// that a plan of many appliances stays small; only an Id that is not a whole number keeps more.
class IdValue {
 public:
  enum class Kind : std::uint8_t { Null, Whole, Number, Text, Guid };

  IdValue();  // null
  // Implicit: integer Ids are given as they always were.
  IdValue(std::int64_t whole);  // NOLINT(google-explicit-constructor)
  // Any other kind; `key` as key() describes it.
  IdValue(Kind kind, std::string key);
  IdValue(const IdValue& other);
  IdValue(IdValue&& other) noexcept;
  IdValue& operator=(const IdValue& other);
  IdValue& operator=(IdValue&& other) noexcept;
  ~IdValue();

  Kind kind() const { return m_other ? m_other->kind : Kind::Whole; }
  bool isNull() const { return kind() == Kind::Null; }
  bool isWhole() const { return !m_other; }
  std::int64_t whole() const { return m_whole; }  // 0 unless isWhole()
  // Number: its one exact form ("3p-1q0" is 3 * 2^-1 * 5^0, 1.5); Text: the text with letter
  // case folded; Guid: the 16 stored bytes. Empty for a whole number and null.
  const std::string& key() const;

  bool operator==(const IdValue& other) const;
  bool operator!=(const IdValue& other) const { return !(*this == other); }

 private:
  struct Other {
    Kind kind;
    std::string key;
  };
  static const Other kNull;
  std::int64_t m_whole = 0;
  const Other* m_other = nullptr;  // none for a whole number; kNull, or owned
};

}  // namespace dravelo::source

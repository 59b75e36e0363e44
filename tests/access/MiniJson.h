/*
 * Parses a JSON text by recursive descent into a tree of Json nodes. Parse hands the text to a
 * Parser whose cursor i_ only moves forward; Value chooses a branch from what comes next and calls
 * itself for nested values, while String, Hex4 and Append turn quoted text into UTF-8. Fail
 * reports an error with the byte offset reached. The Parser only views the text, which must
 * outlive the parsing, but the finished tree owns its strings.
 */
#pragma once
// A small JSON reader for the reference readings: enough for objects, arrays,
// strings (with \u escapes and surrogate pairs), numbers kept as text, and literals.
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace dravelo::testjson {

// One node of the tree; `type` says which of the other fields count. Member n of an object is
// keys[n] with values[n], so both vectors must grow together.
struct Json {
  enum class Type { Null, Bool, Number, String, Array, Object };
  Type type = Type::Null;
  bool boolean = false;
  std::string text;  // Number: its digits as written; String: UTF-8
  std::vector<Json> items;
  std::vector<std::string> keys;  // object members in document order
  std::vector<Json> values;

  bool IsNull() const { return type == Type::Null; }
  bool Has(std::string_view key) const {
    for (const auto& k : keys)
      if (k == key) return true;
    return false;
  }
  // Searches from the front, so the first of two equal keys wins. A node that is not an object has
  // no keys and throws too. The reference is valid only as long as this node.
  const Json& operator[](std::string_view key) const {
    for (std::size_t i = 0; i < keys.size(); ++i)
      if (keys[i] == key) return values[i];
    throw std::runtime_error("JSON: no key " + std::string(key));
  }
  long long Int() const { return std::stoll(text); }
};

class Parser {
 public:
  explicit Parser(std::string_view s) : s_(s) {}
  Json ParseDocument() {
    Json v = Value();
    Space();
    // Only white space may follow the top value: "{} x" fails here.
    if (i_ != s_.size()) Fail("trailing data");
    return v;
  }

 private:
  [[noreturn]] void Fail(const std::string& what) const {
    throw std::runtime_error("JSON: " + what + " at " + std::to_string(i_));
  }
  void Space() {
    while (i_ < s_.size() && (s_[i_] == ' ' || s_[i_] == '\n' || s_[i_] == '\r' || s_[i_] == '\t')) ++i_;
  }
  // Consumes the character only on a match, so after false the caller can try another one at the
  // same token.
  bool Take(char c) {
    Space();
    if (i_ < s_.size() && s_[i_] == c) {
      ++i_;
      return true;
    }
    return false;
  }
  void Expect(char c) {
    if (!Take(c)) Fail(std::string("expected ") + c);
  }
  Json Value() {
    Space();
    if (i_ >= s_.size()) Fail("unexpected end");
    Json v;
    const char c = s_[i_];
    if (c == '{') {
      ++i_;
      v.type = Json::Type::Object;
      // The empty object is handled first because the loop insists on a key. For the same reason a
      // comma before the closing brace fails in String().
      if (Take('}')) return v;
      do {
        // String() does not skip white space itself, and the key may follow some.
        Space();
        v.keys.push_back(String());
        Expect(':');
        v.values.push_back(Value());
      } while (Take(','));
      Expect('}');
    } else if (c == '[') {
      ++i_;
      v.type = Json::Type::Array;
      if (Take(']')) return v;
      do v.items.push_back(Value());
      while (Take(','));
      Expect(']');
    } else if (c == '"') {
      v.type = Json::Type::String;
      v.text = String();
    } else if (s_.substr(i_, 4) == "true") {
      i_ += 4;
      v.type = Json::Type::Bool;
      v.boolean = true;
    } else if (s_.substr(i_, 5) == "false") {
      i_ += 5;
      v.type = Json::Type::Bool;
    } else if (s_.substr(i_, 4) == "null") {
      // A fresh node already has type Null, so only the cursor moves.
      i_ += 4;
    } else {
      const std::size_t start = i_;
      while (i_ < s_.size() && std::string_view("+-.eE0123456789").find(s_[i_]) != std::string_view::npos) ++i_;
      // Without a character taken, no known value starts here, and returning would give a number
      // without digits.
      if (start == i_) Fail("unexpected character");
      v.type = Json::Type::Number;
      v.text = std::string(s_.substr(start, i_ - start));
    }
    return v;
  }
  unsigned Hex4() {
    if (i_ + 4 > s_.size()) Fail("short \\u escape");
    unsigned v = std::stoul(std::string(s_.substr(i_, 4)), nullptr, 16);
    i_ += 4;
    return v;
  }
  // Encodes one code point as one to four UTF-8 bytes, six bits in each byte after the first.
  // U+010D takes two: 0xC0 | 4 = 0xC4, then 0x80 | 0x0D = 0x8D.
  static void Append(std::string& out, char32_t c) {
    if (c < 0x80) {
      out += static_cast<char>(c);
    } else if (c < 0x800) {
      out += static_cast<char>(0xC0 | (c >> 6));
      out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
      out += static_cast<char>(0xE0 | (c >> 12));
      out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
      out += static_cast<char>(0xF0 | (c >> 18));
      out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
      out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (c & 0x3F));
    }
  }
  std::string String() {
    if (i_ >= s_.size() || s_[i_] != '"') Fail("expected string");
    ++i_;
    std::string out;
    for (;;) {
      if (i_ >= s_.size()) Fail("unterminated string");
      const char c = s_[i_++];
      if (c == '"') return out;
      if (c != '\\') {
        // Bytes outside escapes are copied as they are, so UTF-8 in the input passes through
        // whole.
        out += c;
        continue;
      }
      if (i_ >= s_.size()) Fail("bad escape");
      const char e = s_[i_++];
      switch (e) {
        case '"': out += '"'; break;
        case '\\': out += '\\'; break;
        case '/': out += '/'; break;
        case 'b': out += '\b'; break;
        case 'f': out += '\f'; break;
        case 'n': out += '\n'; break;
        case 'r': out += '\r'; break;
        case 't': out += '\t'; break;
        case 'u': {
          char32_t cp = Hex4();
          if (cp >= 0xD800 && cp <= 0xDBFF && s_.substr(i_, 2) == "\\u") {
            i_ += 2;
            const unsigned low = Hex4();
            cp = 0x10000 + ((cp - 0xD800) << 10) + (low - 0xDC00);
          }
          Append(out, cp);
          break;
        }
        default: Fail("bad escape");
      }
    }
  }

  std::string_view s_;
  std::size_t i_ = 0;
};

inline Json Parse(std::string_view text) { return Parser(text).ParseDocument(); }

}  // namespace dravelo::testjson

/*
 * Parses JSON text into a tree of Json values by recursive descent and writes such a tree back as
 * text. One Parser serves one call: its methods share a cursor into the text, value() picks the
 * branch from the next character and calls itself for nested values, and the first error throws
 * with the cursor's position. The finished tree owns its strings, so the source text need not
 * outlive the parse.
 */
#include "TestJson.h"

#include <cstdio>

#include "common/Utf8.h"

namespace dravelo::testjson {

namespace {

class Parser {
 public:
  explicit Parser(std::string_view t) : m_text(t) {}

  Json document() {
    Json v = value();
    blank();
    // Without this check a valid value followed by other text, such as "{} x", would pass as
    // well-formed.
    if (m_at != m_text.size()) fail("text after the value");
    return v;
  }

 private:
  [[noreturn]] void fail(const char* what) const {
    throw std::runtime_error(std::string("json: ") + what + " at " + std::to_string(m_at));
  }
  void blank() {
    while (m_at < m_text.size() &&
           (m_text[m_at] == ' ' || m_text[m_at] == '\n' || m_text[m_at] == '\r' || m_text[m_at] == '\t'))
      ++m_at;
  }
  // Skips blanks before looking, and they stay skipped when the character does not match, so a
  // caller can try one character after another.
  bool eat(char c) {
    blank();
    if (m_at < m_text.size() && m_text[m_at] == c) {
      ++m_at;
      return true;
    }
    return false;
  }
  bool word(std::string_view w) {
    // The cursor stays put on a mismatch, which lets value() try the three literals in turn at the
    // same place.
    if (m_text.substr(m_at, w.size()) != w) return false;
    m_at += w.size();
    return true;
  }
  unsigned hex4() {
    if (m_at + 4 > m_text.size()) fail("short \\u escape");
    unsigned v = 0;
    for (int i = 0; i < 4; ++i) {
      const char c = m_text[m_at++];
      // fail() never returns; the 0 after the comma just gives the branch its integer type.
      v = v * 16 + (c >= '0' && c <= '9'   ? c - '0'
                    : c >= 'a' && c <= 'f' ? c - 'a' + 10
                    : c >= 'A' && c <= 'F' ? c - 'A' + 10
                                           : (fail("bad hex digit"), 0));
    }
    return v;
  }
  // A high surrogate takes the low one that follows; a lone one becomes U+FFFD.
  char32_t escaped() {
    const unsigned high = hex4();
    if (high < 0xD800 || high >= 0xDC00 || m_text.substr(m_at, 2) != "\\u") return high;
    const std::size_t mark = m_at;
    m_at += 2;
    const unsigned low = hex4();
    if (low >= 0xDC00 && low < 0xE000) return 0x10000 + ((high - 0xD800) << 10) + (low - 0xDC00);
    m_at = mark;
    return high;
  }
  std::string stringValue() {
    if (!eat('"')) fail("string expected");
    std::string out;
    for (;;) {
      if (m_at >= m_text.size()) fail("unterminated string");
      const char c = m_text[m_at++];
      if (c == '"') return out;
      if (c != '\\') {
        // Bytes outside escapes are copied as they are, so UTF-8 text passes through unchanged.
        out += c;
        continue;
      }
      if (m_at >= m_text.size()) fail("unterminated escape");
      switch (m_text[m_at++]) {
        case '"':
          out += '"';
          break;
        case '\\':
          out += '\\';
          break;
        case '/':
          out += '/';
          break;
        case 'b':
          out += '\b';
          break;
        case 'f':
          out += '\f';
          break;
        case 'n':
          out += '\n';
          break;
        case 'r':
          out += '\r';
          break;
        case 't':
          out += '\t';
          break;
        case 'u':
          utf8::append(out, escaped());
          break;
        default:
          fail("bad escape");
      }
    }
  }
  Json value() {
    blank();
    Json v;
    if (m_at >= m_text.size()) fail("value expected");
    const char c = m_text[m_at];
    if (c == '{') {
      ++m_at;
      v.kind = Json::Kind::Object;
      // An empty object must leave here, because the loop below demands a member. For the same
      // reason a comma before the closing brace fails: stringValue() finds no opening quote.
      if (eat('}')) return v;
      do {
        std::string key = stringValue();
        if (!eat(':')) fail("':' expected");
        v.members.emplace_back(std::move(key), value());
      } while (eat(','));
      if (!eat('}')) fail("'}' expected");
    } else if (c == '[') {
      ++m_at;
      v.kind = Json::Kind::Array;
      if (eat(']')) return v;
      do v.items.push_back(value());
      while (eat(','));
      if (!eat(']')) fail("']' expected");
    } else if (c == '"') {
      v.kind = Json::Kind::String;
      // The cursor still stands on the quote, unlike in the bracket branches, because
      // stringValue() consumes it itself.
      v.text = stringValue();
    } else if (word("null")) {
      v.kind = Json::Kind::Null;
    } else if (word("true")) {
      v.kind = Json::Kind::Bool;
      v.boolean = true;
    } else if (word("false")) {
      v.kind = Json::Kind::Bool;
    } else {
      const std::size_t start = m_at;
      while (m_at < m_text.size() && std::string_view("+-0123456789.eE").find(m_text[m_at]) != std::string_view::npos)
        ++m_at;
      if (m_at == start) fail("value expected");
      v.kind = Json::Kind::Number;
      v.text = std::string(m_text.substr(start, m_at - start));
    }
    return v;
  }

  std::string_view m_text;
  // Never runs past m_text.size(): substr() throws for a start beyond the end.
  std::size_t m_at = 0;
};

std::string quoted(const std::string& s) {
  std::string out = "\"";
  // As unsigned char, the bytes of a multi-byte UTF-8 character are 0x80 or more and are copied;
  // as a signed char they would be negative and count as control characters.
  for (unsigned char c : s) {
    if (c == '"' || c == '\\') {
      out += '\\';
      out += static_cast<char>(c);
    } else if (c < 0x20 || c == 0x7F) {
      char buffer[8];
      std::snprintf(buffer, sizeof buffer, "\\u%04x", c);
      out += buffer;
    } else {
      out += static_cast<char>(c);
    }
  }
  return out + "\"";
}

}  // namespace

bool Json::has(std::string_view key) const {
  for (const auto& member : members)
    if (member.first == key) return true;
  return false;
}

// With a repeated key the first member wins. The reference points into this object and lasts no
// longer than it does.
const Json& Json::operator[](std::string_view key) const {
  for (const auto& [k, v] : members)
    if (k == key) return v;
  throw std::runtime_error("json: no member " + std::string(key));
}

// Members keep their document order and numbers their spelling, so {"a":1,"b":2} and {"b":2,"a":1}
// give different texts, as do 1 and 1.0.
std::string Json::canonical() const {
  switch (kind) {
    case Kind::Null:
      return "null";
    case Kind::Bool:
      return boolean ? "true" : "false";
    case Kind::Number:
      return text;
    case Kind::String:
      return quoted(text);
    case Kind::Array: {
      std::string out = "[";
      for (std::size_t i = 0; i < items.size(); ++i) out += (i ? "," : "") + items[i].canonical();
      return out + "]";
    }
    case Kind::Object: {
      std::string out = "{";
      for (std::size_t i = 0; i < members.size(); ++i)
        out += (i ? "," : "") + quoted(members[i].first) + ":" + members[i].second.canonical();
      return out + "}";
    }
  }
  return {};
}

Json parseJson(std::string_view text) { return Parser(text).document(); }

}  // namespace dravelo::testjson

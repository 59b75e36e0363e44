#include "TestJson.h"

#include <cstdio>

#include "common/Utf8.h"

namespace dravelo::testjson {

namespace {

class Parser {
 public:
  explicit Parser(std::string_view t) : t_(t) {}

  Json Document() {
    Json v = Value();
    Blank();
    if (p_ != t_.size()) fail("text after the value");
    return v;
  }

 private:
  [[noreturn]] void fail(const char* what) const {
    throw std::runtime_error(std::string("json: ") + what + " at " + std::to_string(p_));
  }
  void Blank() {
    while (p_ < t_.size() && (t_[p_] == ' ' || t_[p_] == '\n' || t_[p_] == '\r' || t_[p_] == '\t')) ++p_;
  }
  bool Eat(char c) {
    Blank();
    if (p_ < t_.size() && t_[p_] == c) {
      ++p_;
      return true;
    }
    return false;
  }
  bool Word(std::string_view w) {
    if (t_.substr(p_, w.size()) != w) return false;
    p_ += w.size();
    return true;
  }
  unsigned Hex4() {
    if (p_ + 4 > t_.size()) fail("short \\u escape");
    unsigned v = 0;
    for (int i = 0; i < 4; ++i) {
      const char c = t_[p_++];
      v = v * 16 + (c >= '0' && c <= '9'   ? c - '0'
                    : c >= 'a' && c <= 'f' ? c - 'a' + 10
                    : c >= 'A' && c <= 'F' ? c - 'A' + 10
                                           : (fail("bad hex digit"), 0));
    }
    return v;
  }
  // A high surrogate takes the low one that follows; a lone one becomes U+FFFD.
  char32_t Escaped() {
    const unsigned high = Hex4();
    if (high < 0xD800 || high >= 0xDC00 || t_.substr(p_, 2) != "\\u") return high;
    const std::size_t mark = p_;
    p_ += 2;
    const unsigned low = Hex4();
    if (low >= 0xDC00 && low < 0xE000) return 0x10000 + ((high - 0xD800) << 10) + (low - 0xDC00);
    p_ = mark;
    return high;
  }
  std::string String() {
    if (!Eat('"')) fail("string expected");
    std::string out;
    for (;;) {
      if (p_ >= t_.size()) fail("unterminated string");
      const char c = t_[p_++];
      if (c == '"') return out;
      if (c != '\\') {
        out += c;
        continue;
      }
      if (p_ >= t_.size()) fail("unterminated escape");
      switch (t_[p_++]) {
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
          utf8::append(out, Escaped());
          break;
        default:
          fail("bad escape");
      }
    }
  }
  Json Value() {
    Blank();
    Json v;
    if (p_ >= t_.size()) fail("value expected");
    const char c = t_[p_];
    if (c == '{') {
      ++p_;
      v.kind = Json::Kind::Object;
      if (Eat('}')) return v;
      do {
        std::string key = String();
        if (!Eat(':')) fail("':' expected");
        v.members.emplace_back(std::move(key), Value());
      } while (Eat(','));
      if (!Eat('}')) fail("'}' expected");
    } else if (c == '[') {
      ++p_;
      v.kind = Json::Kind::Array;
      if (Eat(']')) return v;
      do v.items.push_back(Value());
      while (Eat(','));
      if (!Eat(']')) fail("']' expected");
    } else if (c == '"') {
      v.kind = Json::Kind::String;
      v.text = String();
    } else if (Word("null")) {
      v.kind = Json::Kind::Null;
    } else if (Word("true")) {
      v.kind = Json::Kind::Bool;
      v.boolean = true;
    } else if (Word("false")) {
      v.kind = Json::Kind::Bool;
    } else {
      const std::size_t start = p_;
      while (p_ < t_.size() && std::string_view("+-0123456789.eE").find(t_[p_]) != std::string_view::npos) ++p_;
      if (p_ == start) fail("value expected");
      v.kind = Json::Kind::Number;
      v.text = std::string(t_.substr(start, p_ - start));
    }
    return v;
  }

  std::string_view t_;
  std::size_t p_ = 0;
};

std::string Quoted(const std::string& s) {
  std::string out = "\"";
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

const Json& Json::operator[](std::string_view key) const {
  for (const auto& [k, v] : members)
    if (k == key) return v;
  throw std::runtime_error("json: no member " + std::string(key));
}

std::string Json::canonical() const {
  switch (kind) {
    case Kind::Null:
      return "null";
    case Kind::Bool:
      return boolean ? "true" : "false";
    case Kind::Number:
      return text;
    case Kind::String:
      return Quoted(text);
    case Kind::Array: {
      std::string out = "[";
      for (std::size_t i = 0; i < items.size(); ++i) out += (i ? "," : "") + items[i].canonical();
      return out + "]";
    }
    case Kind::Object: {
      std::string out = "{";
      for (std::size_t i = 0; i < members.size(); ++i)
        out += (i ? "," : "") + Quoted(members[i].first) + ":" + members[i].second.canonical();
      return out + "}";
    }
  }
  return {};
}

Json parseJson(std::string_view text) { return Parser(text).Document(); }

}  // namespace dravelo::testjson

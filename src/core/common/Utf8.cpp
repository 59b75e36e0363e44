/*
 * Decodes and encodes UTF-8 by hand, and builds on that the counting, cutting, escaping and
 * case-insensitive comparing of texts. Reading goes through one decoder that takes a byte index
 * and moves it forward by at least one byte, which is why the loops here end. Code that must keep
 * the source bytes remembers the index before the step and copies that slice instead of encoding
 * again. No state is kept between calls.
 */
#include "common/Utf8.h"

namespace dravelo::utf8 {

namespace {
constexpr char32_t kReplacement = 0xFFFD;

// Reads one code point at `i`, advancing `i`; malformed input yields U+FFFD for one byte.
char32_t next(std::string_view s, std::size_t& i) {
  const auto b0 = static_cast<unsigned char>(s[i]);
  if (b0 < 0x80) {
    ++i;
    return b0;
  }
  int extra;
  char32_t cp;
  // The smallest code point that needs this many bytes. A smaller result is an overlong form, such
  // as C0 80 for U+0000, and is refused below.
  char32_t min;
  if ((b0 & 0xE0) == 0xC0) {
    extra = 1;
    cp = b0 & 0x1F;
    min = 0x80;
  } else if ((b0 & 0xF0) == 0xE0) {
    extra = 2;
    cp = b0 & 0x0F;
    min = 0x800;
  } else if ((b0 & 0xF8) == 0xF0) {
    extra = 3;
    cp = b0 & 0x07;
    min = 0x10000;
  } else {
    // A continuation byte without a lead byte (0x80-0xBF), or a byte from 0xF8 up, which starts no
    // sequence.
    ++i;
    return kReplacement;
  }
  // `i + extra` is the index of the last byte needed. A sequence cut off by the end, such as E2
  // 82, gives one U+FFFD for E2 and another for 82.
  if (i + extra >= s.size()) {
    ++i;
    return kReplacement;
  }
  for (int k = 1; k <= extra; ++k) {
    const auto b = static_cast<unsigned char>(s[i + k]);
    if ((b & 0xC0) != 0x80) {
      ++i;
      return kReplacement;
    }
    // Six bits join per byte: E2 82 AC goes 0x2, 0x82, 0x20AC (the euro sign).
    cp = (cp << 6) | (b & 0x3F);
  }
  if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
    ++i;
    return kReplacement;
  }
  i += extra + 1;
  return cp;
}
}  // namespace

// The caller tests `pos` against the end first; the byte there is read without a check.
char32_t decodeNext(std::string_view text, std::size_t& pos) { return next(text, pos); }

void append(std::string& out, char32_t c) {
  if (c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) c = kReplacement;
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

std::u32string decode(std::string_view text) {
  std::u32string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size();) out += next(text, i);
  return out;
}

// Undoes decode only for valid text: a malformed byte comes back as the three bytes of U+FFFD.
// localeSeparator relies on that difference to detect invalid input.
std::string encode(std::u32string_view codePoints) {
  std::string out;
  out.reserve(codePoints.size());
  for (char32_t c : codePoints) append(out, c);
  return out;
}

std::size_t length(std::string_view text) {
  std::size_t n = 0;
  for (std::size_t i = 0; i < text.size(); ++n) next(text, i);
  return n;
}

std::string left(std::string_view text, std::size_t count) {
  std::size_t i = 0;
  for (std::size_t n = 0; n < count && i < text.size(); ++n) next(text, i);
  return std::string(text.substr(0, i));
}

std::string cutToBytes(std::string_view text, std::size_t maxBytes) {
  if (text.size() <= maxBytes) return std::string(text);
  std::size_t end = 0;
  for (std::size_t i = 0; i < text.size();) {
    next(text, i);
    // `end` still holds the last boundary that fits: "aé" (61 C3 A9) cut to 2 bytes steps to 1,
    // then 3, and gives "a".
    if (i > maxBytes) break;
    end = i;
  }
  return std::string(text.substr(0, end));
}

namespace {

bool isDirectionControl(char32_t c) {
  return c == 0x061C || c == 0x200E || c == 0x200F || (c >= 0x202A && c <= 0x202E) || (c >= 0x2066 && c <= 0x2069);
}

// oneLine's escaping; `path` keeps backslashes (Windows' separators) and also escapes the
// characters that reorder text, so that a name cannot show itself as another.
std::string escaped(std::string_view text, bool path) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size();) {
    const std::size_t start = i;
    const char32_t c = next(text, i);
    if (c == kReplacement && i - start == 1) {
      // A malformed byte (a real U+FFFD takes three): shown by its value, not hidden as U+FFFD.
      const auto b = static_cast<unsigned char>(text[start]);
      out += "\\x";
      out += kHex[b >> 4];
      out += kHex[b & 0xF];
      continue;
    }
    // Doubling the backslash keeps a literal backslash followed by "n" apart from an escaped
    // newline; a path gives up that distinction.
    switch (c) {
      case U'\\':
        out += path ? "\\" : "\\\\";
        continue;
      case U'\n':
        out += "\\n";
        continue;
      case U'\r':
        out += "\\r";
        continue;
      case U'\t':
        out += "\\t";
        continue;
      default:
        break;
    }
    if (c < 0x20 || (c >= 0x7F && c <= 0x9F)) {
      out += "\\x";
      out += kHex[c >> 4];
      out += kHex[c & 0xF];
    } else if (c == 0x2028 || c == 0x2029 || (path && isDirectionControl(c))) {
      out += "\\u";
      // Four digits are enough, since the code points that get here are below 0x10000.
      for (int shift = 12; shift >= 0; shift -= 4) out += kHex[(c >> shift) & 0xF];
    } else {
      out.append(text.substr(start, i - start));
    }
  }
  return out;
}

}  // namespace

std::string oneLine(std::string_view text) { return escaped(text, false); }

std::string visiblePath(std::string_view path) { return escaped(path, true); }

// Without the cast, a platform with signed char would see such a byte as negative, thus below ".".
std::string withFullStop(std::string message) {
  // The last byte of a character beyond ASCII is 0x80 or more: it sorts after "." as its code
  // point does.
  if (!message.empty() && static_cast<unsigned char>(message.back()) > '.') message += '.';
  return message;
}

char32_t foldCase(char32_t c) {
  if (c < 0x80) return (c >= 'A' && c <= 'Z') ? c + 32 : c;
  // U+00D7 is the multiplication sign, which has no small form.
  if (c >= 0xC0 && c <= 0xDE && c != 0xD7) return c + 32;
  if (c >= 0x100 && c <= 0x17F) {
    // Latin Extended-A pairs capitals and small letters; the parity flips after U+0138.
    if (c == 0x130 || c == 0x131 || c == 0x138 || c == 0x149 || c == 0x17F) return c;
    if (c == 0x178) return 0xFF;
    // U+010C is even, so a capital, and gives U+010D; U+0141 is odd but in the flipped range, and
    // gives U+0142.
    const bool oddCapitals = (c >= 0x139 && c <= 0x148) || (c >= 0x179 && c <= 0x17E);
    const bool isCapital = oddCapitals ? (c % 2 == 1) : (c % 2 == 0);
    return isCapital ? c + 1 : c;
  }
  if (c >= 0x391 && c <= 0x3AB && c != 0x3A2) return c + 32;  // Greek
  if (c >= 0x410 && c <= 0x42F) return c + 32;                // Cyrillic
  if (c >= 0x400 && c <= 0x40F) return c + 80;
  return c;
}

std::string foldedCase(std::string_view text) {
  std::string out;
  // Enough for the whole result: no pair in foldCase changes the number of bytes.
  out.reserve(text.size());
  std::size_t i = 0;
  while (i < text.size()) {
    const std::size_t start = i;
    const char32_t c = next(text, i);
    const char32_t folded = foldCase(c);
    if (folded == c)
      out.append(text.substr(start, i - start));
    else
      append(out, folded);
  }
  return out;
}

bool equalsIgnoreCase(std::string_view a, std::string_view b) {
  std::size_t i = 0, j = 0;
  while (i < a.size() && j < b.size()) {
    if (foldCase(next(a, i)) != foldCase(next(b, j))) return false;
  }
  // Both must be used up, or a text would equal its own beginning.
  return i == a.size() && j == b.size();
}

}  // namespace dravelo::utf8

// Text to UTF-8: stored values (Jet 4 UTF-16LE, plain or compressed; Jet 3 through the file's
// code page) and Jet 4 column names.
#include <string>

#include "access/FileState.h"
#include "access/TextDecoding.h"

namespace dravelo::access::detail {

namespace {

// Appends UTF-16 code units as UTF-8, keeping surrogate pairs as one character.
class Utf16Writer {
 public:
  explicit Utf16Writer(char* out) : out_(out) {}
  void Put(char16_t u) {
    if (high_ != 0) {
      if (u >= 0xDC00 && u <= 0xDFFF) {
        Emit(0x10000 + ((static_cast<char32_t>(high_) - 0xD800) << 10) + (u - 0xDC00));
        high_ = 0;
        return;
      }
      Emit(0xFFFD);
      high_ = 0;
    }
    if (u >= 0xD800 && u <= 0xDBFF) {
      high_ = u;
    } else if (u >= 0xDC00 && u <= 0xDFFF) {
      Emit(0xFFFD);
    } else {
      Emit(u);
    }
  }
  char* Finish() {
    if (high_ != 0) Emit(0xFFFD);
    high_ = 0;
    return out_;
  }

 private:
  void Emit(char32_t c) {
    if (c < 0x80) {
      *out_++ = static_cast<char>(c);
    } else if (c < 0x800) {
      *out_++ = static_cast<char>(0xC0 | (c >> 6));
      *out_++ = static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
      *out_++ = static_cast<char>(0xE0 | (c >> 12));
      *out_++ = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
      *out_++ = static_cast<char>(0x80 | (c & 0x3F));
    } else {
      *out_++ = static_cast<char>(0xF0 | (c >> 18));
      *out_++ = static_cast<char>(0x80 | ((c >> 12) & 0x3F));
      *out_++ = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
      *out_++ = static_cast<char>(0x80 | (c & 0x3F));
    }
  }
  char* out_;
  char16_t high_ = 0;
};

}  // namespace

void FileState::DecodeText(const std::uint8_t* data, std::size_t size, std::string& out) const {
  if (!jet4) {
    const bool ascii = textTable->asciiLow;
    out.resize(size * 3);
    char* w = out.data();
    for (std::size_t i = 0; i < size; ++i) {
      const std::uint8_t b = data[i];
      if (b < 0x80 && ascii) {
        *w++ = static_cast<char>(b);
        continue;
      }
      const char16_t c = textTable->chars[b];
      if (c < 0x80) {
        *w++ = static_cast<char>(c);
      } else if (c < 0x800) {
        *w++ = static_cast<char>(0xC0 | (c >> 6));
        *w++ = static_cast<char>(0x80 | (c & 0x3F));
      } else {
        *w++ = static_cast<char>(0xE0 | (c >> 12));
        *w++ = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        *w++ = static_cast<char>(0x80 | (c & 0x3F));
      }
    }
    out.resize(static_cast<std::size_t>(w - out.data()));
    return;
  }
  // Every input byte gives at most two output bytes in either form.
  out.resize(size * 2 + 4);
  Utf16Writer writer(out.data());
  if (size >= 2 && data[0] == 0xFF && data[1] == 0xFE) {
    // Compressed form: single bytes for characters below U+0100, a zero byte
    // switches between single-byte and two-byte runs.
    bool compressed = true;
    std::size_t i = 2;
    while (i < size) {
      if (data[i] == 0) {
        compressed = !compressed;
        ++i;
      } else if (compressed) {
        writer.Put(data[i]);
        ++i;
      } else {
        if (i + 1 >= size) break;
        writer.Put(static_cast<char16_t>(U16(data + i)));
        i += 2;
      }
    }
  } else {
    for (std::size_t i = 0; i + 1 < size; i += 2) writer.Put(static_cast<char16_t>(U16(data + i)));
  }
  char* end = writer.Finish();
  out.resize(static_cast<std::size_t>(end - out.data()));
}

void DecodeUtf16(const std::uint8_t* data, std::uint32_t length, std::string& out) {
  out.resize(length * 2 + 4);
  Utf16Writer writer(out.data());
  for (std::uint32_t k = 0; k + 1 < length; k += 2) writer.Put(static_cast<char16_t>(U16(data + k)));
  out.resize(static_cast<std::size_t>(writer.Finish() - out.data()));
}

}  // namespace dravelo::access::detail

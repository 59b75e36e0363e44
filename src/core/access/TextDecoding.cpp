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
  explicit Utf16Writer(char* out) : m_out(out) {}
  // A high surrogate is only stored in m_high, so one call may write nothing and the next one or
  // two characters; finish() must follow the last call.
  void put(char16_t u) {
    if (m_high != 0) {
      if (u >= 0xDC00 && u <= 0xDFFF) {
        // Each half carries ten bits above its base: D83D DE00 gives 0x10000 + (0x3D << 10) +
        // 0x200 = U+1F600, written as one four-byte sequence.
        emit(0x10000 + ((static_cast<char32_t>(m_high) - 0xD800) << 10) + (u - 0xDC00));
        m_high = 0;
        return;
      }
      // The stored half has no partner: it becomes U+FFFD, and u itself still goes through the
      // tests below, so it is not lost.
      emit(0xFFFD);
      m_high = 0;
    }
    if (u >= 0xD800 && u <= 0xDBFF) {
      m_high = u;
    } else if (u >= 0xDC00 && u <= 0xDFFF) {
      emit(0xFFFD);
    } else {
      emit(u);
    }
  }
  char* finish() {
    if (m_high != 0) emit(0xFFFD);
    m_high = 0;
    return m_out;
  }

 private:
  void emit(char32_t c) {
    if (c < 0x80) {
      *m_out++ = static_cast<char>(c);
    } else if (c < 0x800) {
      *m_out++ = static_cast<char>(0xC0 | (c >> 6));
      *m_out++ = static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
      *m_out++ = static_cast<char>(0xE0 | (c >> 12));
      *m_out++ = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
      *m_out++ = static_cast<char>(0x80 | (c & 0x3F));
    } else {
      *m_out++ = static_cast<char>(0xF0 | (c >> 18));
      *m_out++ = static_cast<char>(0x80 | ((c >> 12) & 0x3F));
      *m_out++ = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
      *m_out++ = static_cast<char>(0x80 | (c & 0x3F));
    }
  }
  // Moves forward without a bounds check; callers size the buffer for the worst case first and cut
  // it to the pointer from finish() afterwards.
  char* m_out;
  char16_t m_high = 0;
};

}  // namespace

void FileState::decodeText(const std::uint8_t* data, std::size_t size, std::string& out) const {
  if (!jet4) {
    const bool ascii = textTable->asciiLow;
    // One byte maps to one UTF-16 unit, which takes at most three bytes in UTF-8.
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
      // The switch is tested before either form is read and writes nothing itself: FF FE 41 00 0D
      // 01 00 42 gives A, U+010D and B.
      if (data[i] == 0) {
        compressed = !compressed;
        ++i;
      } else if (compressed) {
        writer.put(data[i]);
        ++i;
      } else {
        // A two-byte run cut off after one byte ends the text; reading on would pass the end of
        // data.
        if (i + 1 >= size) break;
        writer.put(static_cast<char16_t>(u16(data + i)));
        i += 2;
      }
    }
  } else {
    for (std::size_t i = 0; i + 1 < size; i += 2) writer.put(static_cast<char16_t>(u16(data + i)));
  }
  char* end = writer.finish();
  out.resize(static_cast<std::size_t>(end - out.data()));
}

// length counts bytes, not characters; an odd last byte is ignored. Two input bytes give at most
// three output bytes, so the buffer suffices.
void decodeUtf16(const std::uint8_t* data, std::uint32_t length, std::string& out) {
  out.resize(length * 2 + 4);
  Utf16Writer writer(out.data());
  for (std::uint32_t k = 0; k + 1 < length; k += 2) writer.put(static_cast<char16_t>(u16(data + k)));
  out.resize(static_cast<std::size_t>(writer.finish() - out.data()));
}

}  // namespace dravelo::access::detail

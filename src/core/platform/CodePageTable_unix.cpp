/*
 * Builds the table by converting each of the 256 byte values on its own through one iconv
 * descriptor, opened once and closed at the end.
 */
#include "platform/CodePageTable.h"

#include <iconv.h>

#include <cstddef>
#include <string>

namespace dravelo {

bool loadSingleByteCodePage(int codePage, char16_t (&chars)[256]) {
  const std::string name = "CP" + std::to_string(codePage);
  iconv_t cd = iconv_open("UTF-16LE", name.c_str());
  if (cd == reinterpret_cast<iconv_t>(-1)) return false;
  for (int b = 0; b < 256; ++b) {
    char in = static_cast<char>(b);
    char out[16];
    char* inP = &in;
    char* outP = out;
    std::size_t inLeft = 1, outLeft = sizeof out;
    // Back to the initial state, so that a byte that failed or was held back cannot affect the
    // next one.
    iconv(cd, nullptr, nullptr, nullptr, nullptr);
    bool ok = iconv(cd, &inP, &inLeft, &outP, &outLeft) != static_cast<std::size_t>(-1);
    // Code pages with combining marks hold a character back until they see the next one.
    ok = ok && iconv(cd, nullptr, nullptr, &outP, &outLeft) != static_cast<std::size_t>(-1);
    char16_t c = 0xFFFD;
    // Two bytes are exactly one UTF-16 unit; no output, or more than one unit, stays U+FFFD.
    if (ok && sizeof out - outLeft == 2) {
      c = static_cast<char16_t>(static_cast<unsigned char>(out[0]) | (static_cast<unsigned char>(out[1]) << 8));
      if (c >= 0xD800 && c <= 0xDFFF) c = 0xFFFD;
    }
    chars[b] = c;
  }
  iconv_close(cd);
  return true;
}

}  // namespace dravelo

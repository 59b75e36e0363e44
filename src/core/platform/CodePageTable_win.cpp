#include "platform/CodePageTable.h"

#include <windows.h>

namespace dravelo {

bool loadSingleByteCodePage(int codePage, char16_t (&chars)[256]) {
  const auto page = static_cast<UINT>(codePage);
  if (!IsValidCodePage(page)) return false;
  for (int b = 0; b < 256; ++b) {
    const char in = static_cast<char>(b);
    wchar_t out[4] = {};
    const int n = MultiByteToWideChar(page, MB_ERR_INVALID_CHARS, &in, 1, out, 4);
    char16_t c = n == 1 ? static_cast<char16_t>(out[0]) : u'\uFFFD';
    if (c >= 0xD800 && c <= 0xDFFF) c = u'\uFFFD';
    // Windows gives the bytes its ANSI code pages leave undefined as the C1 control of the same
    // number; as undefined bytes they read as U+FFFD, as they do on Linux.
    if (b >= 0x80 && c >= 0x80 && c <= 0x9F) c = u'\uFFFD';
    chars[b] = c;
  }
  return true;
}

}  // namespace dravelo

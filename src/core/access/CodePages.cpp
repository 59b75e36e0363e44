#include "access/CodePages.h"

#include <iconv.h>

#include <cstring>

namespace dravelo::access::detail {

namespace {

// The Windows and DOS code pages an Access 97 file may name; all of them single-byte.
bool isSingleByte(int codePage) {
  switch (codePage) {
    case 437:
    case 737:
    case 775:
    case 850:
    case 852:
    case 855:
    case 857:
    case 858:
    case 860:
    case 861:
    case 862:
    case 863:
    case 864:
    case 865:
    case 866:
    case 869:
    case 874:
    case 1250:
    case 1251:
    case 1252:
    case 1253:
    case 1254:
    case 1255:
    case 1256:
    case 1257:
    case 1258:
      return true;
    default:
      return false;
  }
}

}  // namespace

int textCodePage(int headerCodePage, int sortOrder) {
  if (headerCodePage != 0) return headerCodePage;
  // The sort order is a Windows locale id; its primary language gives the ANSI code page.
  switch (sortOrder & 0x3FF) {
    case 0x01:
    case 0x20:
    case 0x29:
      return 1256;  // Arabic, Urdu, Farsi
    case 0x02:
    case 0x19:
    case 0x22:
    case 0x23:
    case 0x2F:
      return 1251;  // Cyrillic
    case 0x05:
    case 0x0E:
    case 0x15:
    case 0x18:
    case 0x1B:
    case 0x1C:
    case 0x24:
      return 1250;
    case 0x1A:
      return (sortOrder & 0xFC00) == 0x0C00 ? 1251 : 1250;  // Serbian Cyrillic / Croatian
    case 0x08:
      return 1253;  // Greek
    case 0x0D:
      return 1255;  // Hebrew
    case 0x1E:
      return 874;  // Thai
    case 0x1F:
    case 0x2C:
    case 0x43:
      return 1254;  // Turkish, Azeri, Uzbek
    case 0x25:
    case 0x26:
    case 0x27:
      return 1257;  // Baltic
    case 0x2A:
      return 1258;  // Vietnamese
    case 0x04:
      return 936;  // Chinese (multi-byte)
    case 0x11:
      return 932;  // Japanese (multi-byte)
    case 0x12:
      return 949;  // Korean (multi-byte)
    default:
      return 1252;
  }
}

std::unique_ptr<SingleByteTable> loadCodePage(int codePage, std::string& why) {
  if (!isSingleByte(codePage)) {
    why = "není jednobajtová";
    return nullptr;
  }
  const std::string name = "CP" + std::to_string(codePage);
  iconv_t cd = iconv_open("UTF-16LE", name.c_str());
  if (cd == reinterpret_cast<iconv_t>(-1)) {
    why = "systém ji nezná";
    return nullptr;
  }
  auto table = std::make_unique<SingleByteTable>();
  table->codePage = codePage;
  for (int b = 0; b < 256; ++b) {
    char in = static_cast<char>(b);
    char out[16];
    char* inP = &in;
    char* outP = out;
    std::size_t inLeft = 1, outLeft = sizeof out;
    iconv(cd, nullptr, nullptr, nullptr, nullptr);
    bool ok = iconv(cd, &inP, &inLeft, &outP, &outLeft) != static_cast<std::size_t>(-1);
    // Code pages with combining marks hold a character back until they see the next one.
    ok = ok && iconv(cd, nullptr, nullptr, &outP, &outLeft) != static_cast<std::size_t>(-1);
    char16_t c = 0xFFFD;
    if (ok && sizeof out - outLeft == 2) {
      c = static_cast<char16_t>(static_cast<unsigned char>(out[0]) | (static_cast<unsigned char>(out[1]) << 8));
      if (c >= 0xD800 && c <= 0xDFFF) c = 0xFFFD;
    }
    table->chars[b] = c;
    if (b < 0x80 && c != b) table->asciiLow = false;
  }
  iconv_close(cd);
  return table;
}

}  // namespace dravelo::access::detail

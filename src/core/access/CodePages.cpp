#include "access/CodePages.h"

#include "access/AccessMessages.h"
#include "platform/CodePageTable.h"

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

std::unique_ptr<SingleByteTable> loadCodePage(int codePage, Message& why) {
  if (!isSingleByte(codePage)) {
    why = message(texts::kCodePageNotSingleByte);
    return nullptr;
  }
  auto table = std::make_unique<SingleByteTable>();
  table->codePage = codePage;
  if (!loadSingleByteCodePage(codePage, table->chars)) {
    why = message(texts::kCodePageUnknownToSystem);
    return nullptr;
  }
  for (int b = 0; b < 0x80; ++b)
    if (table->chars[b] != b) table->asciiLow = false;
  return table;
}

}  // namespace dravelo::access::detail

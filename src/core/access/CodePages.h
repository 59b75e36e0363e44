#pragma once
// Single-byte Windows code pages for Jet 3 text.
#include <cstdint>

namespace dravelo::access::detail {

struct SingleByteTable {
  int codePage;
  char16_t high[128];  // characters of bytes 0x80..0xFF (0x00..0x7F are ASCII)
};

// nullptr when the code page is not supported.
const SingleByteTable* FindCodePage(int codePage);

}  // namespace dravelo::access::detail

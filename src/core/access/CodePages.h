#pragma once
// Single-byte code pages of Access 97 (Jet 3) text, built from the system's converters.
#include <cstdint>
#include <memory>
#include <string>

#include "common/Message.h"

namespace dravelo::access::detail {

struct SingleByteTable {
  int codePage = 0;
  bool asciiLow = true;      // bytes 0x00..0x7F are ASCII
  char16_t chars[256] = {};  // bytes the code page leaves undefined are U+FFFD
};

// The code page that text of a Jet 3 file is in: the header's, or for 0 ("not specified") the
// code page of the sort order's language, else 1252.
int textCodePage(int headerCodePage, int sortOrder);

// The table of a single-byte code page; nullptr with `why` set when it cannot be read (unknown
// to the system, or not a single-byte code page): a clause whose subject is the code page.
std::unique_ptr<SingleByteTable> loadCodePage(int codePage, Message& why);

}  // namespace dravelo::access::detail

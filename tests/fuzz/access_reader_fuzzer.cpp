// libFuzzer target over the Access reader: open, catalog, every table, every
// row, every value. A damaged file may only end in an AccessError; anything
// else (crash, other exception, leak, hang, runaway memory) is a finding.
#include <cstdint>

#include "MemoryFile.h"
#include "ReadAll.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // The reader opens files by path: each input goes into one in-memory file.
  static dravelo::robustness::MemoryFile input;
  try {
    dravelo::robustness::ReadEverything(input.Store(data, size));
  } catch (const dravelo::access::AccessError&) {
  }
  return 0;
}

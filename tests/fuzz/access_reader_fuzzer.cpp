// libFuzzer target over the Access reader: open, catalog, every table, every row, every value,
// each row read the several ways the reader offers (ReadingChecks.h). A damaged file may only
// end in an AccessError; anything else (crash, other exception, leak, hang, runaway memory, a
// value outside its documented form, readings that disagree) is a finding.
#include <cstdint>

#include "MemoryFile.h"
#include "ReadingChecks.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // The reader opens files by path: each input goes into one in-memory file.
  static dravelo::robustness::MemoryFile input;
  try {
    dravelo::testsupport::readEverything(input.store(data, size));
  } catch (const dravelo::access::AccessError&) {
  }
  return 0;
}

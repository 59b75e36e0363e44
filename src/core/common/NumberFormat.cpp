#include "common/NumberFormat.h"

#include <langinfo.h>
#include <clocale>

#include <atomic>
#include <mutex>
#include <optional>

#include "common/Utf8.h"

namespace dravelo {

namespace {

std::mutex gMutex;
std::optional<std::string> gSeparator;
// Bumped on every change; each thread keeps its own copy, so that the numbers formatted row
// after row neither lock nor copy.
std::atomic<unsigned> gGeneration{1};

// The user's LC_NUMERIC decimal point, through a private locale object so that the
// process locale (which the library never sets) stays untouched.
std::string localeSeparator() {
  std::string result = ".";
  locale_t loc = newlocale(LC_NUMERIC_MASK, "", nullptr);
  if (loc == nullptr) return result;
  const char* radix = nl_langinfo_l(RADIXCHAR, loc);
  if (radix && *radix) {
    std::string text = radix;
    // A separator that is not valid UTF-8 (a legacy locale codeset) is of no use to us.
    if (utf8::encode(utf8::decode(text)) == text) result = text;
  }
  freelocale(loc);
  return result;
}

}  // namespace

const std::string& decimalSeparator() {
  thread_local unsigned seen = 0;
  thread_local std::string copy;
  if (seen != gGeneration.load(std::memory_order_acquire)) {
    std::lock_guard<std::mutex> lock(gMutex);
    if (!gSeparator) gSeparator = localeSeparator();
    copy = *gSeparator;
    seen = gGeneration.load(std::memory_order_relaxed);
  }
  return copy;
}

void setDecimalSeparator(std::string separator) {
  std::lock_guard<std::mutex> lock(gMutex);
  if (separator.empty())
    gSeparator.reset();
  else
    gSeparator = std::move(separator);
  gGeneration.fetch_add(1, std::memory_order_release);
}

}  // namespace dravelo

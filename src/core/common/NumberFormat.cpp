#include "common/NumberFormat.h"

#include <langinfo.h>
#include <locale.h>

#include <mutex>
#include <optional>

#include "common/Utf8.h"

namespace dravelo {

namespace {

std::mutex gMutex;
std::optional<std::string> gSeparator;

// The user's LC_NUMERIC decimal point, through a private locale object so that the
// process locale (which the library never sets) stays untouched.
std::string LocaleSeparator() {
  std::string result = ".";
  locale_t loc = newlocale(LC_NUMERIC_MASK, "", static_cast<locale_t>(0));
  if (loc == static_cast<locale_t>(0)) return result;
  const char* radix = nl_langinfo_l(RADIXCHAR, loc);
  if (radix && *radix) {
    std::string text = radix;
    // A separator that is not valid UTF-8 (a legacy locale codeset) is of no use to us.
    if (utf8::Encode(utf8::Decode(text)) == text) result = text;
  }
  freelocale(loc);
  return result;
}

}  // namespace

std::string DecimalSeparator() {
  std::lock_guard<std::mutex> lock(gMutex);
  if (!gSeparator) gSeparator = LocaleSeparator();
  return *gSeparator;
}

void SetDecimalSeparator(std::string separator) {
  std::lock_guard<std::mutex> lock(gMutex);
  if (separator.empty()) gSeparator.reset();
  else gSeparator = std::move(separator);
}

}  // namespace dravelo

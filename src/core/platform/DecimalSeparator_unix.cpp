/*
 * Reads the radix character from a temporary locale object built from the environment; the text is
 * copied before that object is freed.
 */
#include "platform/DecimalSeparator.h"

#include <langinfo.h>

#include <clocale>

namespace dravelo {

std::string systemDecimalSeparator() {
  std::string result;
  locale_t loc = newlocale(LC_NUMERIC_MASK, "", nullptr);
  if (loc == nullptr) return result;
  const char* radix = nl_langinfo_l(RADIXCHAR, loc);
  if (radix) result = radix;
  freelocale(loc);
  return result;
}

}  // namespace dravelo

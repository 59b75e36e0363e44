/*
 * One query fills a small wide buffer, which is narrowed to UTF-8; a result of 0 means failure.
 */
#include "platform/DecimalSeparator.h"

#include <windows.h>

#include "platform/WindowsText.h"

namespace dravelo {

std::string systemDecimalSeparator() {
  wchar_t separator[8] = {};
  if (GetLocaleInfoEx(LOCALE_NAME_USER_DEFAULT, LOCALE_SDECIMAL, separator, 8) <= 0) return {};
  return windows::narrow(separator);
}

}  // namespace dravelo

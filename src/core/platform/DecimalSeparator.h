#pragma once
// The decimal separator of the user's number format, as the system gives it.
#include <string>

namespace dravelo {

// Linux: LC_NUMERIC's decimal point in the locale's own encoding, read without changing the
// process locale; Windows: the user's regional settings, in UTF-8. Empty when unknown.
std::string systemDecimalSeparator();

}  // namespace dravelo

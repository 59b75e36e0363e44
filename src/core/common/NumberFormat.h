#pragma once
// The decimal separator of the number format Dravelo reads and writes. It defaults to the
// user's decimal separator (LC_NUMERIC, Windows' regional settings); tests set it.
#include <string>

namespace dravelo {

// UTF-8, may be longer than one byte. Never empty. The reference stays valid in the calling
// thread and is refreshed by the next call after a change.
const std::string& decimalSeparator();

// Replaces the separator for the whole process; an empty text restores the locale's.
void setDecimalSeparator(std::string separator);

}  // namespace dravelo

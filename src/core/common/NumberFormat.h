#pragma once
// The decimal separator of the number format Dravelo reads and writes. It defaults to the
// user's decimal separator (LC_NUMERIC, Windows' regional settings); tests set it.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace dravelo {

// UTF-8, may be longer than one byte. Never empty. The reference stays valid in the calling
// thread and is refreshed by the next call after a change.
const std::string& decimalSeparator();

// Replaces the separator for the whole process; an empty text restores the locale's.
void setDecimalSeparator(std::string separator);

// A plain integer text: an optional "-", then one or more ASCII digits (no "+", no blanks), of
// any length.
bool isPlainInteger(std::string_view text);
// The value of a plain integer text within 64 bits; none for any other text.
std::optional<std::int64_t> plainInteger(std::string_view text);

}  // namespace dravelo

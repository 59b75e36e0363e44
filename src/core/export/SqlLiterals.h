#pragma once
// Turns one source value into one complete, well-formed SQL literal for an INSERT. Whatever
// a source file holds, a literal can never end early or change what the statement does.
#include <string>
#include <string_view>

namespace dravelo {

// 'text' with single quotes doubled; NULL when missing.
std::string sqlText(std::string_view text, bool isNull);

// A plain integer text (optional "-", then digits) bare; any other text as sqlDecimal writes it.
std::string sqlNumber(std::string_view text, bool isNull);

// 'text' with spaces removed, the decimal separator (and every ",") as ".", single quotes doubled.
std::string sqlDecimal(std::string_view text, bool isNull);

// NULL for an empty text or a zero; otherwise as sqlDecimal. Throws ConvertError when the
// text is not a number in the current number format.
std::string sqlNonZero(std::string_view text);

// 1 or 0; NULL when missing.
std::string sqlBoolean(bool value, bool isNull);

// 'yyyy-mm-dd' of an Access day number, the year padded to four digits; NULL when missing.
// Throws ConvertError for a day number outside the years 1 to 9999.
std::string sqlDate(double dayNumber, bool isNull);

// The same literals written over `out`, for a caller that keeps one string per column from row
// to row rather than making a new one per value. `text` must not lie within `out`.
void sqlTextInto(std::string& out, std::string_view text, bool isNull);
void sqlNumberInto(std::string& out, std::string_view text, bool isNull);
void sqlDecimalInto(std::string& out, std::string_view text, bool isNull);
void sqlNonZeroInto(std::string& out, std::string_view text);
void sqlDateInto(std::string& out, double dayNumber, bool isNull);

// The pieces of those rules, for a caller that binds the values rather than writing literals.
// Appends the value that sqlDecimal quotes: spaces removed, the decimal separator (and every
// ",") as ".".
void appendDecimalText(std::string& out, std::string_view text);
// Whether sqlNonZero writes NULL for `text`; throws ConvertError as it does.
bool isNullAsNonZero(std::string_view text);
// Appends 'text' with its single quotes doubled.
void appendQuotedText(std::string& out, std::string_view text);

}  // namespace dravelo

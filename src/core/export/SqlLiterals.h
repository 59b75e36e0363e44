#pragma once
// Turns one source value into one complete, well-formed SQL literal for an INSERT. Whatever
// a source file holds, a literal can never end early or change what the statement does.
#include <string>
#include <string_view>

namespace dravelo {

// 'text' with single quotes doubled; NULL when missing.
std::string SqlText(std::string_view text, bool isNull);

// A plain integer text (optional "-", then digits) bare; any other text as SqlDesetinne writes it.
std::string SqlCislo(std::string_view text, bool isNull);

// 'text' with spaces removed, the decimal separator (and every ",") as ".", single quotes doubled.
std::string SqlDesetinne(std::string_view text, bool isNull);

// NULL for an empty text or a zero; otherwise as SqlDesetinne. Throws EConvertError when the
// text is not a number in the current number format.
std::string SqlNenulove(std::string_view text);

// 1 or 0; NULL when missing.
std::string SqlLogicka(bool value, bool isNull);

// 'yyyy-mm-dd' of an Access day number, the year padded to four digits; NULL when missing.
// Throws EConvertError for a day number outside the years 1 to 9999.
std::string SqlDatum(double dayNumber, bool isNull);

// The same literals written over `out`, for a caller that keeps one string per column from row
// to row rather than making a new one per value. `text` must not lie within `out`.
void SqlTextInto(std::string& out, std::string_view text, bool isNull);
void SqlCisloInto(std::string& out, std::string_view text, bool isNull);
void SqlDesetinneInto(std::string& out, std::string_view text, bool isNull);
void SqlNenuloveInto(std::string& out, std::string_view text);
void SqlDatumInto(std::string& out, double dayNumber, bool isNull);

}  // namespace dravelo

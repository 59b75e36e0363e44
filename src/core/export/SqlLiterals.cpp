#include "export/SqlLiterals.h"

#include "common/AccessDate.h"
#include "common/ConvertError.h"
#include "common/NumberFormat.h"

namespace dravelo {

namespace {

const std::string kNull = "NULL";

std::string Quoted(std::string_view text) {
  std::string out;
  out.reserve(text.size() + 2);
  out += '\'';
  for (std::size_t from = 0;;) {
    const std::size_t quote = text.find('\'', from);
    if (quote == std::string_view::npos) {
      out.append(text.substr(from));
      break;
    }
    out.append(text.substr(from, quote + 1 - from));
    out += '\'';
    from = quote + 1;
  }
  out += '\'';
  return out;
}

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

bool IsPlainInteger(std::string_view text) {
  if (!text.empty() && text.front() == '-') text.remove_prefix(1);
  if (text.empty()) return false;
  for (char c : text)
    if (!IsDigit(c)) return false;
  return true;
}

// Checks `text` against the number format: blanks around, one optional sign, digits with at
// most one decimal separator, an optional exponent (E or e, optional sign, digits). Returns
// whether the number is zero, decided on the digits so that no rounding can blur it.
bool IsZeroNumber(std::string_view text, const std::string& separator) {
  const auto fail = [text]() -> bool {
    throw EConvertError("'" + std::string(text) + "' is not a valid floating point value");
  };
  std::size_t i = 0;
  const std::size_t n = text.size();
  while (i < n && text[i] == ' ') ++i;
  if (i < n && (text[i] == '+' || text[i] == '-')) ++i;
  bool anyDigit = false;
  bool nonZero = false;
  bool separatorSeen = false;
  while (i < n) {
    if (IsDigit(text[i])) {
      anyDigit = true;
      nonZero = nonZero || text[i] != '0';
      ++i;
    } else if (!separatorSeen && text.compare(i, separator.size(), separator) == 0) {
      separatorSeen = true;
      i += separator.size();
    } else {
      break;
    }
  }
  if (!anyDigit) return fail();
  if (i < n && (text[i] == 'E' || text[i] == 'e')) {
    ++i;
    if (i < n && (text[i] == '+' || text[i] == '-')) ++i;
    const std::size_t digitsStart = i;
    while (i < n && IsDigit(text[i])) ++i;
    if (i == digitsStart) return fail();
  }
  while (i < n && text[i] == ' ') ++i;
  if (i != n) return fail();
  return !nonZero;
}

}  // namespace

std::string SqlText(std::string_view text, bool isNull) {
  if (isNull) return kNull;
  return Quoted(text);
}

std::string SqlCislo(std::string_view text, bool isNull) {
  if (isNull) return kNull;
  if (IsPlainInteger(text)) return std::string(text);
  return SqlDesetinne(text, false);
}

std::string SqlDesetinne(std::string_view text, bool isNull) {
  if (isNull) return kNull;
  // The separator of the current number format becomes the point too, for locales whose
  // separator is not the comma.
  const std::string separator = DecimalSeparator();
  std::string plain;
  plain.reserve(text.size());
  for (std::size_t i = 0; i < text.size();) {
    if (text[i] == ' ') {
      ++i;
    } else if (text[i] == ',') {
      plain += '.';
      ++i;
    } else if (separator != "." && text.compare(i, separator.size(), separator) == 0) {
      plain += '.';
      i += separator.size();
    } else {
      plain += text[i++];
    }
  }
  return Quoted(plain);
}

std::string SqlNenulove(std::string_view text) {
  if (text.empty()) return kNull;
  if (IsZeroNumber(text, DecimalSeparator())) return kNull;
  return SqlDesetinne(text, false);
}

std::string SqlLogicka(bool value, bool isNull) {
  if (isNull) return kNull;
  return value ? "1" : "0";
}

std::string SqlDatum(double dayNumber, bool isNull) {
  if (isNull) return kNull;
  return "'" + FormatAccessDateIso(dayNumber) + "'";
}

}  // namespace dravelo

#include "export/SqlLiterals.h"

#include "common/AccessDate.h"
#include "common/ConvertError.h"
#include "common/NumberFormat.h"
#include "export/ExportMessages.h"

namespace dravelo {

namespace {

constexpr std::string_view kNull = "NULL";

// Appends 'text' with every single quote doubled.
void appendQuoted(std::string& out, std::string_view text) {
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
}

bool isDigit(char c) { return c >= '0' && c <= '9'; }

// Checks `text` against the number format: blanks around, one optional sign, digits with at
// most one decimal separator, an optional exponent (E or e, optional sign, digits). Returns
// whether the number is zero, decided on the digits so that no rounding can blur it.
bool isZeroNumber(std::string_view text, const std::string& separator) {
  const auto fail = [text]() -> bool {
    throw ConvertError(message(exporter::texts::kNotANumber, {plainText(std::string(text))}));
  };
  std::size_t i = 0;
  const std::size_t n = text.size();
  while (i < n && text[i] == ' ') ++i;
  if (i < n && (text[i] == '+' || text[i] == '-')) ++i;
  bool anyDigit = false;
  bool nonZero = false;
  bool separatorSeen = false;
  while (i < n) {
    if (isDigit(text[i])) {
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
    while (i < n && isDigit(text[i])) ++i;
    if (i == digitsStart) return fail();
  }
  while (i < n && text[i] == ' ') ++i;
  if (i != n) return fail();
  return !nonZero;
}

}  // namespace

void appendQuotedText(std::string& out, std::string_view text) { appendQuoted(out, text); }

void sqlTextInto(std::string& out, std::string_view text, bool isNull) {
  out.clear();
  if (isNull) {
    out = kNull;
    return;
  }
  appendQuoted(out, text);
}

void sqlNumberInto(std::string& out, std::string_view text, bool isNull) {
  if (!isNull && isPlainInteger(text)) {
    out = text;
    return;
  }
  sqlDecimalInto(out, text, isNull);
}

void appendDecimalText(std::string& out, std::string_view text) {
  // The separator of the current number format becomes the point too, for locales whose
  // separator is not the comma. Spaces go; runs of other characters are copied whole.
  const std::string& separator = decimalSeparator();
  const bool pointSeparator = separator == ".";
  std::size_t run = 0;  // start of the run not yet copied
  for (std::size_t i = 0; i < text.size();) {
    const char c = text[i];
    const bool atSeparator = !pointSeparator && c == separator[0] && text.compare(i, separator.size(), separator) == 0;
    if (c != ' ' && c != ',' && !atSeparator) {
      ++i;
      continue;
    }
    out.append(text, run, i - run);
    if (c == ' ') {
      ++i;
    } else if (c == ',') {
      out += '.';
      ++i;
    } else {
      out += '.';
      i += separator.size();
    }
    run = i;
  }
  out.append(text, run, std::string_view::npos);
}

void sqlDecimalInto(std::string& out, std::string_view text, bool isNull) {
  out.clear();
  if (isNull) {
    out = kNull;
    return;
  }
  // No character needs quoting beyond the quote itself.
  std::string value;
  appendDecimalText(value, text);
  appendQuoted(out, value);
}

bool isNullAsNonZero(std::string_view text) { return text.empty() || isZeroNumber(text, decimalSeparator()); }

void sqlNonZeroInto(std::string& out, std::string_view text) {
  if (isNullAsNonZero(text)) {
    out = kNull;
    return;
  }
  sqlDecimalInto(out, text, false);
}

void sqlDateInto(std::string& out, double dayNumber, bool isNull) {
  if (isNull) {
    out = kNull;
    return;
  }
  const std::string date = formatAccessDateIso(dayNumber);
  out.clear();
  out += '\'';
  out += date;
  out += '\'';
}

std::string sqlText(std::string_view text, bool isNull) {
  std::string out;
  sqlTextInto(out, text, isNull);
  return out;
}

std::string sqlNumber(std::string_view text, bool isNull) {
  std::string out;
  sqlNumberInto(out, text, isNull);
  return out;
}

std::string sqlDecimal(std::string_view text, bool isNull) {
  std::string out;
  sqlDecimalInto(out, text, isNull);
  return out;
}

std::string sqlNonZero(std::string_view text) {
  std::string out;
  sqlNonZeroInto(out, text);
  return out;
}

std::string sqlBoolean(bool value, bool isNull) {
  if (isNull) return std::string(kNull);
  return value ? "1" : "0";
}

std::string sqlDate(double dayNumber, bool isNull) {
  std::string out;
  sqlDateInto(out, dayNumber, isNull);
  return out;
}

}  // namespace dravelo

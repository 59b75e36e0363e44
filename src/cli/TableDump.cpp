/*
 * Writes an Access database's user tables to a stream, either as names with row counts or as one
 * JSON object per row. dumpTable looks up the table, scans all its columns and hands each value
 * with its column's type code to jsonValue, which picks the helper for the value's kind.
 * Floating-point, currency and numeric values go out as quoted plain decimals, so a JSON reader
 * cannot round them. Values with no readable form become an object with an "unsupported" key,
 * which keeps them apart from null.
 */
#include "TableDump.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <stdexcept>
#include <system_error>
#include <unordered_map>

#include "CliMessages.h"
#include "common/AccessDate.h"
#include "common/ConvertError.h"
#include "common/Utf8.h"
#include "source/NumberText.h"
#include "source/SourceMessages.h"

namespace dravelo::cli {

using access::ColumnType;
using access::Value;

namespace {

// Shortest round-trip digits of a float or double, written without an exponent.
template <typename T>
std::string plainShortest(T value) {
  // NaN and infinity have no exponent for the parsing below to find, so they leave first.
  if (std::isnan(value)) return "NaN";
  if (std::isinf(value)) return value < 0 ? "-Infinity" : "Infinity";
  char buffer[64];
  // The digits are the shortest for T itself: a float 0.1 gives 1e-01, not the longer digits of
  // its value as a double.
  const auto result = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::scientific);
  const std::string text(buffer, result.ptr);
  const std::size_t e = text.find('e');
  std::string mantissa = text.substr(0, e);
  const int exponent = std::stoi(text.substr(e + 1));
  std::string sign;
  if (!mantissa.empty() && mantissa[0] == '-') {
    sign = "-";
    mantissa.erase(0, 1);
  }
  std::string digits;
  for (char c : mantissa)
    if (c != '.') digits += c;
  // 1234.5 comes as 1.2345e+03: the digits are 12345 and the exponent is 3, so 4 digits stand
  // before the point.
  const int point = exponent + 1;  // digits before the decimal point
  const int n = static_cast<int>(digits.size());
  std::string plain;
  if (point <= 0) {
    // 0.0015 is 1.5e-03, so point is -2 and two zeros go between "0." and "15".
    plain = "0." + std::string(-point, '0') + digits;
  } else if (point >= n) {
    // 1e+20 has one digit and point 21, so 20 zeros follow it.
    plain = digits + std::string(point - n, '0');
  } else {
    plain = digits.substr(0, point) + "." + digits.substr(point);
  }
  return sign + plain;
}

std::string quote(const std::string& text) { return "\"" + text + "\""; }

// mantissa / 10^scale, plain, without trailing zeros after the point.
std::string exactDecimal(bool negative, unsigned __int128 mantissa, int scale) {
  // Zero loses its sign and scale here, so there is no "-0" or "0.0000".
  if (mantissa == 0) return "0";
  std::string digits = source::uint128ToString(mantissa);
  if (scale > 0) {
    // Pads until one digit is left before the point: 5 at scale 4 becomes "00005", then "0.0005".
    if (static_cast<int>(digits.size()) <= scale) digits.insert(0, scale - digits.size() + 1, '0');
    digits.insert(digits.size() - scale, ".");
    while (digits.back() == '0') digits.pop_back();
    // 120000 at scale 4 is "12.0000". The zeros go first, stopping at the point, and then the
    // point goes, so zeros of the whole part are never removed.
    if (digits.back() == '.') digits.pop_back();
  } else if (scale < 0) {
    // A negative scale multiplies: 12 at scale -2 is "1200".
    digits.append(-scale, '0');
  }
  return (negative ? "-" : "") + digits;
}

std::string isoDate(double days) {
  try {
    const AccessDateTime t = decodeAccessDate(days);
    char buffer[40];
    std::snprintf(buffer, sizeof buffer, "%04d-%02d-%02dT%02d:%02d:%02d", t.year, t.month, t.day, t.hour, t.minute,
                  t.second);
    std::string iso = buffer;
    // The fraction appears only when it is not zero, so whole seconds end without ".000".
    if (t.millisecond != 0) {
      std::snprintf(buffer, sizeof buffer, ".%03d", t.millisecond);
      iso += buffer;
    }
    return quote(iso);
  } catch (const ConvertError&) {
    return "null";  // outside the years 1 to 9999
  }
}

std::string hex(const std::string& bytes) {
  static const char kDigits[] = "0123456789abcdef";
  std::string out;
  // Read as unsigned char, because a negative char would index outside kDigits.
  for (unsigned char b : bytes) {
    out += kDigits[b >> 4];
    out += kDigits[b & 15];
  }
  return out;
}

std::string guidText(const std::string& b) {
  // The order table below needs exactly 16 bytes; any other length is shown as plain hex.
  if (b.size() != 16) return quote(hex(b));
  // The first three groups are stored little-endian.
  static const int kOrder[] = {3, 2, 1, 0, -1, 5, 4, -1, 7, 6, -1, 8, 9, -1, 10, 11, 12, 13, 14, 15};
  static const char kDigits[] = "0123456789ABCDEF";
  std::string out = "{";
  // Each entry is the index of the byte to write next, and -1 writes a dash. Stored bytes 33 22 11
  // 00 thus begin the text as 00112233.
  for (int i : kOrder) {
    if (i < 0) {
      out += '-';
      continue;
    }
    const auto byte = static_cast<unsigned char>(b[i]);
    out += kDigits[byte >> 4];
    out += kDigits[byte & 15];
  }
  return quote(out + "}");
}

std::string unsupportedName(std::uint8_t typeCode) {
  switch (static_cast<ColumnType>(typeCode)) {
    case ColumnType::Complex:
      return "COMPLEX_TYPE";
    case ColumnType::ExtDateTime:
      return "EXT_DATE_TIME";
    default: {
      char buffer[16];
      // The type code stays visible in hex, so a code of 26 reads UNKNOWN_1A.
      std::snprintf(buffer, sizeof buffer, "UNKNOWN_%02X", typeCode);
      return buffer;
    }
  }
}

std::string jsonString(std::string_view text) {
  std::string out = "\"";
  std::size_t pos = 0;
  while (pos < text.size()) {
    const char32_t c = utf8::decodeNext(text, pos);  // malformed bytes become U+FFFD
    switch (c) {
      case '"':
        out += "\\\"";
        break;
      case '\\':
        out += "\\\\";
        break;
      case '\b':
        out += "\\b";
        break;
      case '\t':
        out += "\\t";
        break;
      case '\n':
        out += "\\n";
        break;
      case '\f':
        out += "\\f";
        break;
      case '\r':
        out += "\\r";
        break;
      default:
        if (c < 0x20 || c == 0x7F) {
          char buffer[8];
          std::snprintf(buffer, sizeof buffer, "\\u%04x", static_cast<unsigned>(c));
          out += buffer;
        } else {
          utf8::append(out, c);
        }
    }
  }
  return out + "\"";
}

// The JSON form of one value of a column of type `typeCode`.
std::string jsonValue(const Value& v, std::uint8_t typeCode) {
  switch (v.kind) {
    case Value::Kind::Null:
      return "null";
    case Value::Kind::Boolean:
      return v.boolean ? "true" : "false";
    case Value::Kind::Integer:
      return std::to_string(v.integer);
    case Value::Kind::Currency:
      // Currency is an integer count of ten-thousandths: -15000 gives "-1.5". The sign is taken
      // off after widening to unsigned 128 bits, so even the lowest 64-bit value has a magnitude
      // that fits.
      return quote(exactDecimal(
          v.integer < 0,
          v.integer < 0 ? -static_cast<unsigned __int128>(v.integer) : static_cast<unsigned __int128>(v.integer), 4));
    case Value::Kind::Single:
      return quote(plainShortest(v.single));
    case Value::Kind::Double:
      return quote(plainShortest(v.real));
    case Value::Kind::DateTime:
      if (static_cast<ColumnType>(typeCode) == ColumnType::ExtDateTime) {
        return "{\"iso\": " + quote(access::extDateTimeText(v.integer)) + "}";
      }
      // The raw day number stands beside the date, so a value whose date cannot be decoded still
      // shows its days while iso is null.
      return "{\"days\": " + quote(plainShortest(v.real)) + ", \"iso\": " + isoDate(v.real) + "}";
    case Value::Kind::Numeric:
      return quote(exactDecimal(v.numeric.negative, v.numeric.mantissa, v.numeric.scale));
    case Value::Kind::Text:
      return jsonString(v.bytes);
    case Value::Kind::Binary:
      return quote(hex(v.bytes));
    case Value::Kind::Guid:
      return guidText(v.bytes);
    case Value::Kind::Unsupported:
      break;
  }
  // Reached only by the unsupported kind, or by a kind the switch does not name.
  return "{\"unsupported\": " + quote(unsupportedName(typeCode)) + "}";
}

}  // namespace

void listTables(const access::Database& db, std::ostream& out) {
  // Catalog entries that share a definition share its rows: each definition is counted once,
  // so that a crafted catalog with many entries for one table costs no more than the file.
  std::unordered_map<std::uint32_t, std::uint64_t> rowsByDefinition;
  for (const access::TableInfo& info : db.userTables()) {
    const auto table = db.findTable(info.name);
    std::uint64_t rows = 0;
    // A name that finds no table is still listed, with 0 rows.
    if (table) {
      const auto known = rowsByDefinition.find(table->definitionPage());
      if (known != rowsByDefinition.end()) {
        rows = known->second;
      } else {
        // Counting needs no values, so no columns are asked for.
        access::RowCursor cursor = db.scan(table, {});
        while (cursor.next()) ++rows;
        rowsByDefinition.emplace(table->definitionPage(), rows);
      }
    }
    out << info.name << '\t' << rows << '\n';
  }
}

void dumpTable(const access::Database& db, const std::string& name, std::ostream& out) {
  const auto table = db.findTable(name);
  if (!table) {
    // A linked table is not among the tables findTable returns, so it gets its own message instead
    // of "no such table".
    if (const access::LinkedTableInfo* link = db.findLinkedTable(name)) {
      throw CarryingError<std::runtime_error>(source::detail::linkedTableMessage(*link));
    }
    throw CarryingError<std::runtime_error>(message(texts::kNoSuchTable, {plainText(name)}));
  }
  const auto& columns = table->columns();
  // Every column is requested in definition order, so position i means the same column in columns,
  // keys and cursor.get.
  std::vector<int> all;
  std::vector<std::string> keys;
  for (std::size_t i = 0; i < columns.size(); ++i) {
    all.push_back(static_cast<int>(i));
    // The escaped names are the same in every row, so they are built once.
    keys.push_back(jsonString(columns[i].name) + ": ");
  }
  access::RowCursor cursor = db.scan(table, all);
  std::string line;
  while (cursor.next()) {
    line = "{";
    for (std::size_t i = 0; i < columns.size(); ++i) {
      if (i) line += ", ";
      line += keys[i];
      if (columns[i].calculated && !columns[i].supported) {
        line += R"({"unsupported": "CALCULATED"})";  // a result in a form not read
      } else {
        line += jsonValue(cursor.get(i), columns[i].typeCode);
      }
    }
    line += "}\n";
    // Written only when the row is complete, so an exception while reading a value leaves no
    // partial object in the output.
    out << line;
  }
}

}  // namespace dravelo::cli

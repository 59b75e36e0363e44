#pragma once
// Reads all of an Access file and checks what the reader hands back: open, catalog, every table,
// every row, every value, and each row again through the other ways the reader offers (fewer
// columns, the stored bytes decoded later, the row read again at its place, as the source layer
// reads long values). Shared by the mutation test and the reader's fuzz target.
//
// Outcomes: returns normally (clean reading), throws AccessError (the file is damaged), or
// throws std::logic_error when the reader hands back something it must not: a value outside the
// forms AccessFile.h gives for its column, or results that differ between those ways of reading
// the same row. Every value form the reader documents is accepted.
#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "access/AccessFile.h"

namespace dravelo::testsupport {

// What a clean reading went through.
struct ReadStats {
  std::size_t tables = 0;
  std::size_t rows = 0;
  std::size_t values = 0;
};

namespace reading {

using access::ColumnInfo;
using access::ColumnType;
using access::Value;

[[noreturn]] inline void fault(const std::string& table, const std::string& what) {
  throw std::logic_error("table " + table + ": " + what);
}

inline bool isUtf8(std::string_view s) {
  std::size_t i = 0;
  while (i < s.size()) {
    const auto b = static_cast<unsigned char>(s[i]);
    std::size_t n;
    char32_t c;
    if (b < 0x80) {
      ++i;
      continue;
    } else if ((b & 0xE0) == 0xC0) {
      n = 1, c = b & 0x1F;
    } else if ((b & 0xF0) == 0xE0) {
      n = 2, c = b & 0x0F;
    } else if ((b & 0xF8) == 0xF0) {
      n = 3, c = b & 0x07;
    } else {
      return false;
    }
    if (i + n >= s.size()) return false;
    for (std::size_t k = 1; k <= n; ++k) {
      const auto t = static_cast<unsigned char>(s[i + k]);
      if ((t & 0xC0) != 0x80) return false;
      c = (c << 6) | (t & 0x3F);
    }
    static constexpr char32_t kMin[4] = {0, 0x80, 0x800, 0x10000};
    if (c < kMin[n] || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) return false;
    i += n + 1;
  }
  return true;
}

constexpr std::int64_t kTicksPerDay = 864000000000;
constexpr std::int64_t kDaysTo1899 = 693593;                      // 0001-01-01 to 1899-12-30
constexpr std::int64_t kLastTick = (3652059 * kTicksPerDay) - 1;  // 9999-12-31 23:59:59.9999999

// Date/Time Extended: `integer` the 100 ns ticks since 0001-01-01, `real` the nearest Access
// day number, whose fraction counts from midnight also before 1899.
inline void checkExtendedDate(const std::string& table, const ColumnInfo& column, const Value& v) {
  if (v.integer < 0 || v.integer > kLastTick)
    fault(table, "column " + column.name + " gave an extended date of " + std::to_string(v.integer) + " ticks");
  const std::int64_t days = v.integer / kTicksPerDay - kDaysTo1899;
  const double time = static_cast<double>(v.integer % kTicksPerDay) / static_cast<double>(kTicksPerDay);
  const double expected = days >= 0 ? static_cast<double>(days) + time : static_cast<double>(days) - time;
  // A millisecond: far above rounding, far below any real disagreement.
  if (!(std::fabs(v.real - expected) <= 1.0 / 86400000.0))
    fault(table, "column " + column.name + " gave an extended date whose day number does not match its ticks");
  if (access::extDateTimeText(v.integer).size() != 27)
    fault(table, "column " + column.name + " gave an extended date without a full text form");
}

// `v` must be one of the forms AccessFile.h gives a value of `column`.
inline void checkValue(const std::string& table, const ColumnInfo& column, const Value& v) {
  const auto columnFault = [&](const char* what) { fault(table, "column " + column.name + " " + what); };
  if (!column.supported) {
    if (v.kind != Value::Kind::Unsupported) columnFault("of an unsupported type gave a value");
    return;
  }
  const auto type = static_cast<ColumnType>(column.typeCode);
  // A plain Yes/No column is its null-mask bit; a calculated one stores a result, which may be
  // missing like any other.
  if (v.kind == Value::Kind::Null) {
    if (type == ColumnType::Boolean && !column.calculated) columnFault("(Yes/No) gave a null");
    return;
  }
  const auto expect = [&](Value::Kind kind) {
    if (v.kind != kind) columnFault("gave a value of the wrong kind");
  };
  const auto inRange = [&](std::int64_t low, std::int64_t high) {
    if (v.integer < low || v.integer > high) columnFault("gave an integer outside its type's range");
  };
  switch (type) {
    case ColumnType::Boolean:
      expect(Value::Kind::Boolean);
      return;
    case ColumnType::Byte:
      expect(Value::Kind::Integer);
      inRange(0, 255);
      return;
    case ColumnType::Integer:
      expect(Value::Kind::Integer);
      inRange(std::numeric_limits<std::int16_t>::min(), std::numeric_limits<std::int16_t>::max());
      return;
    case ColumnType::Long:
      expect(Value::Kind::Integer);
      inRange(std::numeric_limits<std::int32_t>::min(), std::numeric_limits<std::int32_t>::max());
      return;
    case ColumnType::BigInt:
      expect(Value::Kind::Integer);
      return;
    case ColumnType::Currency:
      expect(Value::Kind::Currency);
      return;
    case ColumnType::Single:
      expect(Value::Kind::Single);
      return;
    case ColumnType::Double:
      expect(Value::Kind::Double);
      return;
    case ColumnType::DateTime:
      expect(Value::Kind::DateTime);
      return;
    case ColumnType::ExtDateTime:
      expect(Value::Kind::DateTime);
      checkExtendedDate(table, column, v);
      return;
    case ColumnType::Numeric:
      expect(Value::Kind::Numeric);
      if (v.numeric.scale < 0) columnFault("gave a decimal of a negative scale");
      return;
    case ColumnType::Text:
    case ColumnType::Memo:
      expect(Value::Kind::Text);
      if (!isUtf8(v.bytes)) columnFault("gave text that is not UTF-8");
      return;
    case ColumnType::Binary:
    case ColumnType::Ole:
      expect(Value::Kind::Binary);
      return;
    case ColumnType::Guid:
      expect(Value::Kind::Guid);
      if (v.bytes.size() != 16) columnFault("gave a GUID that is not 16 bytes");
      return;
    default:
      columnFault("of a type without a value form is said to be supported");
  }
}

// What a value says, by the members its form gives meaning to.
inline std::uint64_t fingerprint(const ColumnInfo& column, const Value& v) {
  std::uint64_t h = 0xcbf29ce484222325ull;
  auto mix = [&h](const void* p, std::size_t n) {
    const auto* b = static_cast<const unsigned char*>(p);
    for (std::size_t i = 0; i < n; ++i) h = (h ^ b[i]) * 0x100000001b3ull;
  };
  mix(&v.kind, sizeof v.kind);
  switch (v.kind) {
    case Value::Kind::Boolean:
      mix(&v.boolean, sizeof v.boolean);
      break;
    case Value::Kind::Integer:
    case Value::Kind::Currency:
      mix(&v.integer, sizeof v.integer);
      break;
    case Value::Kind::Single:
      mix(&v.single, sizeof v.single);
      break;
    case Value::Kind::Double:
      mix(&v.real, sizeof v.real);
      break;
    case Value::Kind::DateTime:
      mix(&v.real, sizeof v.real);
      if (column.typeCode == static_cast<std::uint8_t>(ColumnType::ExtDateTime)) mix(&v.integer, sizeof v.integer);
      break;
    case Value::Kind::Numeric:
      mix(&v.numeric.negative, sizeof v.numeric.negative);
      mix(&v.numeric.mantissa, sizeof v.numeric.mantissa);
      mix(&v.numeric.scale, sizeof v.numeric.scale);
      break;
    case Value::Kind::Text:
    case Value::Kind::Binary:
    case Value::Kind::Guid:
      mix(v.bytes.data(), v.bytes.size());
      break;
    default:
      break;
  }
  return h;
}

struct StoredRow {
  std::string bytes;
  std::uint32_t page = 0;
  std::vector<std::uint64_t> prints;  // of every column
};

// Every row of `table` read four ways at once: all columns (the reading checked against the
// value forms), every other column in reverse order, the stored bytes decoded afterwards, and
// the row read again at its place and decoded as a row seen before. A damaged row may end the
// reading of all columns with an AccessError, passed on; the other ways must then agree on the
// rows before it, and must not fail on them.
inline void readTable(const access::Database& db, const std::shared_ptr<const access::Table>& table,
                      std::uint64_t fileSize, ReadStats& stats) {
  const std::string& name = table->name();
  const auto& columns = table->columns();
  std::vector<int> all(columns.size());
  for (std::size_t i = 0; i < all.size(); ++i) all[i] = static_cast<int>(i);
  std::vector<int> some;
  for (int i = static_cast<int>(columns.size()) - 1; i >= 0; i -= 2) some.push_back(i);
  const auto column = [&](int i) -> const ColumnInfo& { return columns[static_cast<std::size_t>(i)]; };

  auto rows = db.scan(table, all);
  if (rows.size() != all.size()) fault(name, "cursor has the wrong number of columns");
  std::optional<access::RowCursor> fewer;
  try {
    fewer.emplace(db.scan(table, some));
  } catch (const access::AccessError& e) {
    fault(name, std::string("a scan of fewer columns fails to start: ") + e.what());
  }
  auto later = db.decoder(table, some);
  auto again = db.decoder(table, all);

  // Rows kept for decoding once more in reverse order, within the file's size in all.
  std::vector<StoredRow> kept;
  std::uint64_t keptBytes = 0;
  std::optional<access::AccessError> failure;
  std::vector<std::uint64_t> prints(all.size());
  for (std::size_t r = 0;; ++r) {
    const std::string row = "row " + std::to_string(r);
    bool more;
    try {
      more = rows.next();
    } catch (const access::AccessError& e) {
      failure = e;
      break;
    }
    bool moreOfFewer;
    try {
      moreOfFewer = fewer->next();
    } catch (const access::AccessError& e) {
      fault(name, row + " fails when fewer columns are read: " + e.what());
    }
    if (more != moreOfFewer) fault(name, row + (more ? " is missing" : " is extra") + " when fewer columns are read");
    if (!more) {
      if (!rows.storedRow().empty()) fault(name, "the scan's end still has a stored row");
      break;
    }
    ++stats.rows;
    for (std::size_t i = 0; i < all.size(); ++i) {
      const Value& v = rows.get(i);
      checkValue(name, columns[i], v);
      prints[i] = fingerprint(columns[i], v);
    }
    stats.values += all.size();
    const auto compare = [&](const auto& source, const std::vector<int>& selected, const char* how) {
      for (std::size_t k = 0; k < selected.size(); ++k) {
        const auto c = static_cast<std::size_t>(selected[k]);
        if (fingerprint(columns[c], source.get(k)) != prints[c])
          fault(name, row + ", column " + columns[c].name + " differs " + how);
      }
    };
    compare(*fewer, some, "when fewer columns are read");

    const std::string_view stored = rows.storedRow();
    const std::uint32_t page = rows.storedRowPage();
    try {
      later.decode(stored, page);
    } catch (const access::AccessError& e) {
      fault(name, row + " fails when decoded from its stored bytes: " + e.what());
    }
    compare(later, some, "when decoded from its stored bytes");

    std::uint32_t placePage = 0;
    try {
      const std::string_view atPlace = again.storedRowAt(rows.place(), placePage);
      if (atPlace != stored || placePage != page) fault(name, row + " is stored otherwise when read at its place");
      again.decode(atPlace, placePage, false);
    } catch (const access::AccessError& e) {
      fault(name, row + " fails when read again at its place: " + e.what());
    }
    compare(again, all, "when read again at its place");
    for (std::size_t i = 0; i < all.size(); ++i) {
      if (fingerprint(columns[i], again.take(i)) != prints[i])
        fault(name, row + ", column " + columns[i].name + " differs when taken from the decoder");
    }

    if (keptBytes + stored.size() <= fileSize) {
      keptBytes += stored.size();
      kept.push_back({std::string(stored), page, prints});
    }
  }

  // Decoded for the first time once more, last first: a row's values do not depend on the rows
  // decoded before it.
  auto reverse = db.decoder(table, some);
  for (std::size_t r = kept.size(); r-- > 0;) {
    try {
      reverse.decode(kept[r].bytes, kept[r].page);
    } catch (const access::AccessError& e) {
      fault(name, "row " + std::to_string(r) + " fails when decoded in reverse order: " + e.what());
    }
    for (std::size_t k = 0; k < some.size(); ++k) {
      const auto c = static_cast<std::size_t>(some[k]);
      if (fingerprint(column(some[k]), reverse.get(k)) != kept[r].prints[c])
        fault(name,
              "row " + std::to_string(r) + ", column " + columns[c].name + " differs when decoded in reverse order");
    }
  }
  if (failure) throw *failure;
}

// A table's definition, looked up twice: the same Table both times, or the same error.
inline std::shared_ptr<const access::Table> findTable(const access::Database& db, const std::string& name) {
  std::shared_ptr<const access::Table> table;
  try {
    table = db.findTable(name);
  } catch (const access::AccessError& e) {
    try {
      db.findTable(name);
    } catch (const access::AccessError& second) {
      if (std::string_view(second.what()) != e.what()) fault(name, "a second look-up gives another error");
      throw;
    }
    fault(name, "a second look-up succeeds where the first failed");
  }
  if (!table) fault(name, "listed by the catalog but not found");
  if (db.findTable(name) != table) fault(name, "a second look-up gives another table");
  return table;
}

}  // namespace reading

// Reads all of the file at `path` and says what it went through. A damaged table does not stop
// the others from being read; the first AccessError is passed on at the end.
inline ReadStats readEverything(const std::string& path) {
  ReadStats stats;
  auto db = access::Database::open(path);
  // The header's facts and the file's identity: only that asking cannot fail otherwise.
  (void)db->version();
  (void)db->codePage();
  (void)db->textCodePage();
  (void)db->hasPassword();
  (void)db->encoded();
  const std::uint64_t fileSize = db->status().size;
  for (const auto& link : db->linkedTables()) {
    if (db->findLinkedTable(link.name) == nullptr) reading::fault(link.name, "listed as linked but not found");
  }
  std::optional<access::AccessError> failure;
  for (const auto& info : db->userTables()) {
    ++stats.tables;
    try {
      reading::readTable(*db, reading::findTable(*db, info.name), fileSize, stats);
    } catch (const access::AccessError& e) {
      if (!failure) failure = e;
    }
  }
  if (failure) throw *failure;
  return stats;
}

}  // namespace dravelo::testsupport

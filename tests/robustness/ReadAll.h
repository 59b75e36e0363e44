#pragma once
// Reads an Access file the way an export does (open, catalog, every table, every
// row, every value) and checks that what the reader hands back is well formed.
// Shared by the mutation test and the fuzz target.
//
// Outcomes: returns normally (clean reading), throws AccessError (the file is
// damaged), or throws std::logic_error when the reader hands back something it
// must not: a value of the wrong kind, text that is not UTF-8, or values that
// change with the set of columns asked for. Anything else is a reader fault too.
#include <cstdint>
#include <cstring>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "access/AccessFile.h"

namespace dravelo::robustness {

struct ReadStats {
  std::size_t tables = 0;
  std::size_t rows = 0;
  std::size_t values = 0;
};

namespace detail {

using access::ColumnInfo;
using access::ColumnType;
using access::Value;

inline bool IsUtf8(std::string_view s) {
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

// The kind a present value of this column must have.
inline Value::Kind KindOf(const ColumnInfo& column) {
  switch (static_cast<ColumnType>(column.typeCode)) {
    case ColumnType::Boolean:
      return Value::Kind::Boolean;
    case ColumnType::Byte:
    case ColumnType::Integer:
    case ColumnType::Long:
    case ColumnType::BigInt:
      return Value::Kind::Integer;
    case ColumnType::Currency:
      return Value::Kind::Currency;
    case ColumnType::Single:
      return Value::Kind::Single;
    case ColumnType::Double:
      return Value::Kind::Double;
    case ColumnType::DateTime:
    case ColumnType::ExtDateTime:
      return Value::Kind::DateTime;
    case ColumnType::Numeric:
      return Value::Kind::Numeric;
    case ColumnType::Text:
    case ColumnType::Memo:
      return Value::Kind::Text;
    case ColumnType::Binary:
    case ColumnType::Ole:
      return Value::Kind::Binary;
    case ColumnType::Guid:
      return Value::Kind::Guid;
    default:
      return Value::Kind::Unsupported;
  }
}

[[noreturn]] inline void Fault(const std::string& table, const std::string& what) {
  throw std::logic_error("table " + table + ": " + what);
}

inline void CheckValue(const std::string& table, const ColumnInfo& column, const Value& v) {
  if (!column.supported) {
    if (v.kind != Value::Kind::Unsupported)
      Fault(table, "column " + column.name + " of an unsupported type gave a value");
    return;
  }
  const Value::Kind expected = KindOf(column);
  // Only a stored Yes/No is never null; a calculated one may be.
  if (v.kind != expected && !(v.kind == Value::Kind::Null && (expected != Value::Kind::Boolean || column.calculated))) {
    Fault(table, "column " + column.name + " gave a value of the wrong kind");
  }
  if (v.kind == Value::Kind::Text && !IsUtf8(v.bytes))
    Fault(table, "column " + column.name + " gave text that is not UTF-8");
  if (v.kind == Value::Kind::Guid && v.bytes.size() != 16)
    Fault(table, "column " + column.name + " gave a GUID of " + std::to_string(v.bytes.size()) + " bytes");
}

inline std::uint64_t Fingerprint(const Value& v) {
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
    case Value::Kind::DateTime:
      mix(&v.real, sizeof v.real);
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

// Rows compared between the full scan and the scan of a few columns.
constexpr std::size_t kComparedRows = 200;

inline void readTable(const access::Database& db, const std::string& name, ReadStats& stats) {
  auto table = db.findTable(name);
  if (!table) Fault(name, "listed by the catalog but not found");
  const auto& columns = table->columns();
  std::vector<int> all(columns.size());
  for (std::size_t i = 0; i < all.size(); ++i) all[i] = static_cast<int>(i);

  // Full scan; keep fingerprints of the first rows. A damaged row ends it with
  // an AccessError, which is passed on after the comparison below.
  std::vector<std::vector<std::uint64_t>> seen;
  std::vector<std::pair<std::string, std::uint32_t>> stored;  // those rows as stored, and their page
  std::optional<access::AccessError> failure;
  try {
    auto rows = db.scan(table, all);
    if (rows.size() != all.size()) Fault(name, "cursor has the wrong number of columns");
    while (rows.next()) {
      ++stats.rows;
      std::vector<std::uint64_t>* keep = nullptr;
      if (seen.size() < kComparedRows) {
        keep = &seen.emplace_back();
        stored.emplace_back(std::string(rows.StoredRow()), rows.storedRowPage());
      }
      for (std::size_t i = 0; i < all.size(); ++i) {
        const Value& v = rows.get(i);
        CheckValue(name, columns[i], v);
        ++stats.values;
        if (keep) keep->push_back(Fingerprint(v));
      }
    }
  } catch (const access::AccessError& e) {
    failure = e;
  }

  // Every other column, in reverse order: the same rows must give the same
  // values, and decoding fewer columns cannot fail earlier.
  std::vector<int> some;
  for (int i = static_cast<int>(columns.size()) - 1; i >= 0; i -= 2) some.push_back(i);
  if (!seen.empty() && !some.empty()) {
    auto rows = db.scan(table, some);
    for (std::size_t r = 0; r < seen.size(); ++r) {
      bool more;
      try {
        more = rows.next();
      } catch (const access::AccessError& e) {
        Fault(name, "row " + std::to_string(r) + " fails when fewer columns are read: " + e.what());
      }
      if (!more) Fault(name, "fewer rows when fewer columns are read");
      for (std::size_t k = 0; k < some.size(); ++k) {
        if (Fingerprint(rows.get(k)) != seen[r][static_cast<std::size_t>(some[k])]) {
          Fault(name, "row " + std::to_string(r) + ", column " + columns[static_cast<std::size_t>(some[k])].name +
                          " differs when fewer columns are read");
        }
      }
    }
  }
  // The same rows kept as stored and decoded afterwards, last first, give the same values too.
  if (!seen.empty() && !some.empty()) {
    auto decoder = db.decoder(table, some);
    for (std::size_t r = seen.size(); r-- > 0;) {
      try {
        decoder.decode(stored[r].first, stored[r].second);
      } catch (const access::AccessError& e) {
        Fault(name, "row " + std::to_string(r) + " fails when decoded from its stored bytes: " + e.what());
      }
      for (std::size_t k = 0; k < some.size(); ++k) {
        if (Fingerprint(decoder.get(k)) != seen[r][static_cast<std::size_t>(some[k])]) {
          Fault(name, "row " + std::to_string(r) + ", column " + columns[static_cast<std::size_t>(some[k])].name +
                          " differs when decoded from its stored bytes");
        }
      }
    }
  }
  if (failure) throw *failure;
}

}  // namespace detail

// A damaged table does not stop the others from being read; the first
// AccessError is passed on at the end.
inline ReadStats ReadEverything(const std::string& path) {
  ReadStats stats;
  auto db = access::Database::open(path);
  std::optional<access::AccessError> failure;
  for (const auto& info : db->userTables()) {
    ++stats.tables;
    try {
      detail::readTable(*db, info.name, stats);
    } catch (const access::AccessError& e) {
      if (!failure) failure = e;
    }
  }
  if (failure) throw *failure;
  return stats;
}

}  // namespace dravelo::robustness

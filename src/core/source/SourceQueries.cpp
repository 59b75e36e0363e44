/*
 * Carries out a data set's query on the connected file and returns the rows as a ResultTable.
 * runQuery checks the Id, asks the source state for the current database, and then takes one of
 * two ways: scanWholeTable with a column check and a row filter, or the measurement index kept in
 * the state. Reader errors leave as SourceError, after a held source has been checked for a
 * change.
 */
#include "source/SourceQueries.h"

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <functional>

#include "source/MeasurementIndex.h"
#include "source/SourceMessages.h"
#include "source/ValueForms.h"

namespace dravelo::source::detail {

using Kind = access::Value::Kind;

std::int64_t ParseIdParameter(const std::string& text) {
  std::int64_t value = 0;
  const char* begin = text.data();
  const char* end = begin + text.size();
  // Optional minus, then digits only, so "+5", " 5" and "5a" are refused. A lone "-" needs its own
  // test, because all_of is true for the empty range left after the sign.
  const bool shapeOk = !text.empty() && std::all_of(begin + (text[0] == '-' ? 1 : 0), end, [](char c) {
    return c >= '0' && c <= '9';
  }) && text != "-";
  // Catches what the shape test lets through: "9223372036854775808" is all digits but one too
  // large for 64 bits, and ends as an error instead of a wrong Id.
  const auto result = std::from_chars(begin, end, value);
  if (!shapeOk || result.ec != std::errc() || result.ptr != end) {
    throw SourceError(notAnIntegerMessage(text));
  }
  return value;
}

namespace {

[[noreturn]] void rethrowReaderError(const access::AccessError& e) { throw SourceError(e.what()); }

// Long values longer than this are read again from the file when asked for rather than kept.
constexpr std::size_t kLongValueKeptAbove = 4096;

bool isLongValue(const access::ColumnInfo& column) {
  return column.typeCode == static_cast<std::uint8_t>(access::ColumnType::Memo) ||
         column.typeCode == static_cast<std::uint8_t>(access::ColumnType::Ole);
}

// SELECT * FROM `tableName` [WHERE ...]: every column, rows in stored order.
ResultTable scanWholeTable(const access::Database& db, const std::string& tableName,
                           const std::function<void(const access::Table&)>& prepare,
                           const std::function<bool(const access::RowCursor&)>& keep, std::size_t limit,
                           Yielder& yielder) {
  auto table = requireTable(db, tableName);
  // Runs before any row is read, so a missing or unsuitable column is reported even for an empty
  // table, and `keep` finds its column numbers set.
  prepare(*table);
  ResultTable result;
  std::vector<int> all;
  std::vector<std::string> names;
  std::vector<FieldType> types;
  // `all` lists every column in table order, so a position in the cursor equals the position
  // requireColumn returns, and the filters can use that number directly.
  for (std::size_t i = 0; i < table->columns().size(); ++i) {
    all.push_back(static_cast<int>(i));
    names.push_back(table->columns()[i].name);
    types.push_back(fieldTypeOf(table->columns()[i]));
  }
  result.columns = std::make_shared<const ResultColumns>(std::move(names), std::move(types));
  // The loop tests the limit only after storing a row, so a limit of 0 would otherwise yield one.
  if (limit == 0) return result;
  access::RowCursor cursor = db.scan(table, all);
  while (cursor.next()) {
    // Counted before the filter, so a long stretch without a match still gives the caller its
    // turn.
    yielder.row();
    if (!keep(cursor)) continue;
    result.rows.beginRow();
    for (std::size_t i = 0; i < all.size(); ++i) {
      const access::Value& value = cursor.get(i);
      // A value of exactly 4096 bytes is still kept. Other column types are stored whatever their
      // size.
      if (value.bytes.size() > kLongValueKeptAbove && isLongValue(table->columns()[i])) {
        // Made once, at the first deferred value; a result without one carries no decoder. It gets
        // the same column list as the cursor, so positions agree.
        if (!result.longValues) {
          result.longValues = std::make_shared<ResultTable::LongValues>();
          result.longValues->decoder = db.decoder(table, all);
        }
        result.rows.appendDeferred(cursor.place());
      } else {
        result.rows.append(value);
      }
    }
    if (result.rows.rowCount() >= limit) break;
  }
  return result;
}

}  // namespace

// ---------------------------------------------------------------------------
// The six queries

ResultTable runQuery(SourceState& source, QueryKind query, const std::string& parameter,
                     const std::function<void()>& yield) {
  Yielder yielder(yield);
  // The Id is checked before anything is read.
  std::int64_t id = 0;
  if (query == QueryKind::Appliances || query == QueryKind::ActiveAppliances || query == QueryKind::CustomerRow ||
      query == QueryKind::Measurements) {
    id = ParseIdParameter(parameter);
  }
  try {
    // Must come before the index is looked at: when the file has changed, this call reopens it and
    // drops the old index.
    const access::Database& db = source.current();
    const auto none = [](const access::Table&) {};
    const auto every = [](const access::RowCursor&) { return true; };
    const std::size_t all = static_cast<std::size_t>(-1);
    switch (query) {
      case QueryKind::CustomerList:
        return scanWholeTable(db, "Zakaznik", none, every, all, yielder);
      case QueryKind::ColumnProbe:
        // Stops after the first row; an empty table still gives its columns.
        return scanWholeTable(db, "Spotrebic", none, every, 1, yielder);
      case QueryKind::Appliances:
      case QueryKind::ActiveAppliances: {
        // Set by the first lambda and read by the second, which scanWholeTable calls only
        // afterwards.
        int customerColumn = -1, removedColumn = -1;
        const bool active = query == QueryKind::ActiveAppliances;
        return scanWholeTable(
            db, "Spotrebic",
            [&](const access::Table& table) {
              customerColumn = requireColumn(table, "Zakaznik_id", "Spotrebic");
              // Needed only here, so a file without this column can still answer Appliances. Its
              // type is not checked, as the filter asks only whether it is null.
              if (active) removedColumn = requireColumn(table, "DatumVyrazeni", "Spotrebic");
              if (categoryOf(table.columns()[static_cast<std::size_t>(customerColumn)]) != Category::Number)
                throw SourceError(criteriaColumnMessage("Zakaznik_id", "Spotrebic"));
            },
            [&](const access::RowCursor& row) {
              if (wholeValue(row.get(static_cast<std::size_t>(customerColumn))) != id) return false;
              return !active || row.get(static_cast<std::size_t>(removedColumn)).kind == Kind::Null;
            },
            all, yielder);
      }
      // No limit of one row: the scan runs to the end and returns every row with this Id.
      case QueryKind::CustomerRow: {
        int idColumn = -1;
        return scanWholeTable(
            db, "Zakaznik",
            [&](const access::Table& table) {
              idColumn = requireColumn(table, "Id", "Zakaznik");
              if (categoryOf(table.columns()[static_cast<std::size_t>(idColumn)]) != Category::Number)
                throw SourceError(criteriaColumnMessage("Id", "Zakaznik"));
            },
            [&](const access::RowCursor& row) { return wholeValue(row.get(static_cast<std::size_t>(idColumn))) == id; },
            all, yielder);
      }
      case QueryKind::Measurements:
        // Built by the first measurement query and reused by later ones. If building throws, the
        // state stays without an index and the next query tries again.
        if (!source.index) source.index = MeasurementIndex::build(db, yielder);
        return source.index->Query(id, source.measurementPlan, source.measurementBatchBytes, yielder);
    }
  } catch (const access::AccessError& e) {
    // A file written while it is read can look damaged: the change is the reason to report.
    source.checkHeld();
    rethrowReaderError(e);
  }
  // Each enumerator returns or throws above, so only a value outside the enumeration gets here.
  throw SourceError(kUnknownQuery);
}

}  // namespace dravelo::source::detail

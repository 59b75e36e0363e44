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
  const bool shapeOk = !text.empty() &&
                       std::all_of(begin + (text[0] == '-' ? 1 : 0), end, [](char c) { return c >= '0' && c <= '9'; }) &&
                       text != "-";
  const auto result = std::from_chars(begin, end, value);
  if (!shapeOk || result.ec != std::errc() || result.ptr != end) {
    throw EDatabaseError(NotAnIntegerMessage(text));
  }
  return value;
}

namespace {

[[noreturn]] void RethrowReaderError(const access::AccessError& e) { throw EDatabaseError(e.what()); }

// Long values longer than this are read again from the file when asked for rather than kept.
constexpr std::size_t kLongValueKeptAbove = 4096;

bool IsLongValue(const access::ColumnInfo& column) {
  return column.typeCode == static_cast<std::uint8_t>(access::ColumnType::Memo) ||
         column.typeCode == static_cast<std::uint8_t>(access::ColumnType::Ole);
}

// SELECT * FROM `tableName` [WHERE ...]: every column, rows in stored order.
ResultTable ScanWholeTable(const access::Database& db, const std::string& tableName,
                           const std::function<void(const access::Table&)>& prepare,
                           const std::function<bool(const access::RowCursor&)>& keep, std::size_t limit,
                           Yielder& yielder) {
  auto table = RequireTable(db, tableName);
  prepare(*table);
  ResultTable result;
  std::vector<int> all;
  std::vector<std::string> names;
  std::vector<FieldType> types;
  for (std::size_t i = 0; i < table->Columns().size(); ++i) {
    all.push_back(static_cast<int>(i));
    names.push_back(table->Columns()[i].name);
    types.push_back(FieldTypeOf(table->Columns()[i]));
  }
  result.columns = std::make_shared<const ResultColumns>(std::move(names), std::move(types));
  if (limit == 0) return result;
  access::RowCursor cursor = db.Scan(table, all);
  while (cursor.Next()) {
    yielder.Row();
    if (!keep(cursor)) continue;
    result.rows.BeginRow();
    for (std::size_t i = 0; i < all.size(); ++i) {
      const access::Value& value = cursor.Get(i);
      if (value.bytes.size() > kLongValueKeptAbove && IsLongValue(table->Columns()[i])) {
        if (!result.longValues) {
          result.longValues = std::make_shared<ResultTable::LongValues>();
          result.longValues->decoder = db.Decoder(table, all);
        }
        result.rows.AppendDeferred(cursor.Place());
      } else {
        result.rows.Append(value);
      }
    }
    if (result.rows.RowCount() >= limit) break;
  }
  return result;
}

}  // namespace

// ---------------------------------------------------------------------------
// The six queries

ResultTable RunQuery(SourceState& source, Query query, const std::string& parameter,
                     const std::function<void()>& yield) {
  Yielder yielder(yield);
  // The Id is checked before anything is read.
  std::int64_t id = 0;
  if (query == Query::Appliances || query == Query::ActiveAppliances || query == Query::CustomerRow ||
      query == Query::Measurements) {
    id = ParseIdParameter(parameter);
  }
  try {
    const access::Database& db = source.Current();
    const auto none = [](const access::Table&) {};
    const auto every = [](const access::RowCursor&) { return true; };
    const std::size_t all = static_cast<std::size_t>(-1);
    switch (query) {
      case Query::CustomerList:
        return ScanWholeTable(db, "Zakaznik", none, every, all, yielder);
      case Query::ColumnProbe:
        return ScanWholeTable(db, "Spotrebic", none, every, 1, yielder);
      case Query::Appliances:
      case Query::ActiveAppliances: {
        int customerColumn = -1, removedColumn = -1;
        const bool active = query == Query::ActiveAppliances;
        return ScanWholeTable(
            db, "Spotrebic",
            [&](const access::Table& table) {
              customerColumn = RequireColumn(table, "Zakaznik_id", "Spotrebic");
              if (active) removedColumn = RequireColumn(table, "DatumVyrazeni", "Spotrebic");
              if (CategoryOf(table.Columns()[static_cast<std::size_t>(customerColumn)]) != Category::Number)
                throw EDatabaseError(kCriteriaTypeMismatch);
            },
            [&](const access::RowCursor& row) {
              if (WholeValue(row.Get(static_cast<std::size_t>(customerColumn))) != id) return false;
              return !active || row.Get(static_cast<std::size_t>(removedColumn)).kind == Kind::Null;
            },
            all, yielder);
      }
      case Query::CustomerRow: {
        int idColumn = -1;
        return ScanWholeTable(
            db, "Zakaznik",
            [&](const access::Table& table) {
              idColumn = RequireColumn(table, "Id", "Zakaznik");
              if (CategoryOf(table.Columns()[static_cast<std::size_t>(idColumn)]) != Category::Number)
                throw EDatabaseError(kCriteriaTypeMismatch);
            },
            [&](const access::RowCursor& row) { return WholeValue(row.Get(static_cast<std::size_t>(idColumn))) == id; },
            all, yielder);
      }
      case Query::Measurements:
        if (!source.index) source.index = MeasurementIndex::Build(db, yielder);
        return source.index->Query(id, source.measurementPlan, source.measurementBatchBytes, yielder);
    }
  } catch (const access::AccessError& e) {
    // A file written while it is read can look damaged: the change is the reason to report.
    source.CheckHeld();
    RethrowReaderError(e);
  }
  throw EDatabaseError(kUnknownQuery);
}

}  // namespace dravelo::source::detail

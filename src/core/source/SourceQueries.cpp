#include "source/SourceQueries.h"

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <functional>

#include "common/NumberFormat.h"
#include "source/MeasurementIndex.h"
#include "source/SourceMessages.h"
#include "source/ValueForms.h"

namespace dravelo::source::detail {

using Kind = access::Value::Kind;

std::int64_t parseIdParameter(const std::string& text) {
  const std::optional<std::int64_t> value = plainInteger(text);
  if (!value) throw SourceError(notAnIntegerMessage(text));
  return *value;
}

namespace {

[[noreturn]] void rethrowReaderError(const access::AccessError& e) { throw SourceError(messageOf(e)); }

// Long values longer than this are read again from the file when asked for rather than kept.
constexpr std::size_t kLongValueKeptAbove = 4096;

bool isLongValue(const access::ColumnInfo& column) {
  return column.typeCode == static_cast<std::uint8_t>(access::ColumnType::Memo) ||
         column.typeCode == static_cast<std::uint8_t>(access::ColumnType::Ole);
}

// SELECT <columns> FROM `tableName` [WHERE ...]: the columns named (every one when none is), rows
// in stored order. `prepare` checks the table and gives the columns the WHERE reads, `keep` gets
// them in that order. Only the rows kept are decoded whole: rows of other customers never have
// their long values read.
ResultTable scanTable(const access::Database& db, const std::string& tableName, const std::vector<std::string>& named,
                      const std::function<std::vector<int>(const access::Table&)>& prepare,
                      const std::function<bool(const access::RowCursor&)>& keep, std::size_t limit,
                      bool streamed = false) {
  auto table = requireTable(db, tableName);
  const std::vector<int> criteria = prepare(*table);
  ResultTable result;
  std::vector<int> selected;
  std::vector<std::string> names;
  std::vector<FieldType> types;
  const FoldedEqual sameName;
  for (std::size_t i = 0; i < table->columns().size(); ++i) {
    const access::ColumnInfo& column = table->columns()[i];
    if (!named.empty() &&
        std::none_of(named.begin(), named.end(), [&](const std::string& n) { return sameName(n, column.name); }))
      continue;
    selected.push_back(static_cast<int>(i));
    names.push_back(column.name);
    types.push_back(fieldTypeOf(column));
  }
  result.columns = std::make_shared<const ResultColumns>(std::move(names), std::move(types));
  if (limit == 0) return result;
  // Without a WHERE the scan decodes the result's columns itself; with one, it decodes the
  // criteria and a decoder the rows kept.
  access::RowCursor cursor = db.scan(table, criteria.empty() ? selected : criteria);
  access::RowDecoder rowDecoder;
  if (!criteria.empty()) rowDecoder = db.decoder(table, selected);
  if (streamed && !criteria.empty()) {
    auto rows = std::make_shared<ResultTable::Streamed>();
    rows->decoder = std::move(rowDecoder);
    while (cursor.next())
      if (keep(cursor)) rows->places.push_back(StoredPlace::of(cursor));
    rows->decodedBefore.assign(rows->places.size(), false);
    result.streamed = std::move(rows);
    return result;
  }
  while (cursor.next()) {
    if (!keep(cursor)) continue;
    if (!criteria.empty()) rowDecoder.decode(cursor.storedRow(), cursor.storedRowPage());
    result.rows.beginRow();
    for (std::size_t i = 0; i < selected.size(); ++i) {
      const access::Value& value = criteria.empty() ? cursor.get(i) : rowDecoder.get(i);
      if (value.bytes.size() > kLongValueKeptAbove &&
          isLongValue(table->columns()[static_cast<std::size_t>(selected[i])])) {
        if (!result.longValues) {
          result.longValues = std::make_shared<ResultTable::LongValues>();
          result.longValues->decoder = db.decoder(table, selected);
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

ResultTable runQuery(SourceState& source, QueryKind query, const IdValue& id, const std::vector<std::string>& columns,
                     bool streamed) {
  try {
    const access::Database& db = source.current();
    const auto none = [](const access::Table&) { return std::vector<int>(); };
    const auto every = [](const access::RowCursor&) { return true; };
    const std::size_t all = static_cast<std::size_t>(-1);
    switch (query) {
      case QueryKind::CustomerList:
        return scanTable(db, "Zakaznik", columns, none, every, all);
      case QueryKind::ColumnProbe:
        return scanTable(db, "Spotrebic", columns, none, every, 1);
      case QueryKind::Appliances:
      case QueryKind::ActiveAppliances: {
        const bool active = query == QueryKind::ActiveAppliances;
        // An export asks for its appliances streamed: their measurements follow, so the index
        // is read meanwhile.
        if (streamed) source.startIndex();
        return scanTable(
            db, "Spotrebic", columns,
            [&](const access::Table& table) {
              const int customerColumn = requireColumn(table, "Zakaznik_id", "Spotrebic");
              std::vector<int> criteria = {customerColumn};
              if (active) criteria.push_back(requireColumn(table, "DatumVyrazeni", "Spotrebic"));
              if (categoryOf(table.columns()[static_cast<std::size_t>(customerColumn)]) != Category::Number)
                throw SourceError(criteriaColumnMessage("Zakaznik_id", "Spotrebic"));
              return criteria;
            },
            [&](const access::RowCursor& row) {
              if (id.isNull() || idOf(row.get(0)) != id) return false;
              return !active || row.get(1).kind == Kind::Null;
            },
            all, streamed);
      }
      case QueryKind::CustomerRow:
        return scanTable(
            db, "Zakaznik", columns,
            [&](const access::Table& table) {
              const int idColumn = requireColumn(table, "Id", "Zakaznik");
              if (categoryOf(table.columns()[static_cast<std::size_t>(idColumn)]) != Category::Number)
                throw SourceError(criteriaColumnMessage("Id", "Zakaznik"));
              return std::vector<int>{idColumn};
            },
            [&](const access::RowCursor& row) { return !id.isNull() && idOf(row.get(0)) == id; }, all);
      case QueryKind::Measurements:
        return source.measurementIndex().query(id, source.measurementPlan, source.measurementBatchBytes,
                                               std::move(source.spareMeasurementValues));
    }
  } catch (const access::AccessError& e) {
    // A file written while it is read can look damaged: the change is the reason to report.
    source.checkHeld();
    rethrowReaderError(e);
  }
  throw SourceError(kUnknownQuery);
}

}  // namespace dravelo::source::detail

/*
 * Keeps tables in memory and turns them into an Access file that a test can open. The constructor
 * loads the schema, the column and table methods reshape it, and add collects rows as maps from
 * column name to cell. Row names are not compared with the columns until write, which fills gaps
 * with defaults and passes the finished tables to the file writer. Rows keep the names they were
 * added under, so renaming or dropping a column they use makes write throw.
 */
#include "SourceFixture.h"

#include <algorithm>
#include <stdexcept>

#include "SourceSchema.h"
#include "common/AccessDate.h"
#include "common/Utf8.h"

namespace dravelo::exporttest {

double Day(int year, int month, int day) { return encodeAccessDate(year, month, day); }

// The fixtures' source schema; a measurement's flags are false and its readings zero unless a row
// says otherwise, every other column is null.
SourceBuilder::SourceBuilder(bool withDatumVyrazeni) {
  for (const testsupport::TableData& schema : testsupport::fixtureSchema()) {
    Table table{schema.name, {}, {}};
    for (const ColumnDef& def : schema.columns) {
      if (!withDatumVyrazeni && def.name == "DatumVyrazeni") continue;
      Cell defaultValue = Cell::null();
      if (schema.name == "Mereni" && def.type == ColType::Boolean) defaultValue = Cell::boolean(false);
      if (schema.name == "Mereni" && def.type == ColType::Double) defaultValue = Cell::real(0);
      // Matches names that start with IzOdpor and comes last, so it wins over a default set by
      // type above.
      if (schema.name == "Mereni" && def.name.rfind("IzOdpor", 0) == 0) defaultValue = Cell::integer(0);
      table.columns.push_back({def, defaultValue});
    }
    m_tables.push_back(std::move(table));
  }
}

SourceBuilder::Table& SourceBuilder::find(const std::string& name) {
  for (Table& t : m_tables)
    if (t.name == name) return t;
  throw std::runtime_error("fixture: no table " + name);
}

void SourceBuilder::SetColumn(const std::string& table, ColumnDef def, Cell defaultValue) {
  Table& t = find(table);
  for (Column& c : t.columns) {
    // The match ignores case, but the new definition's spelling takes over and write looks cells
    // up by exact name. The column keeps its position.
    if (utf8::equalsIgnoreCase(c.def.name, def.name)) {
      c = {std::move(def), std::move(defaultValue)};
      return;
    }
  }
  t.columns.push_back({std::move(def), std::move(defaultValue)});
}

void SourceBuilder::RenameColumn(const std::string& table, const std::string& from, const std::string& to) {
  for (Column& c : find(table).columns)
    if (c.def.name == from) {
      c.def.name = to;
      return;
    }
  throw std::runtime_error("fixture: no column " + from);
}

void SourceBuilder::DropColumn(const std::string& table, const std::string& name) {
  auto& cols = find(table).columns;
  // An unknown column is ignored here, whereas RenameColumn throws.
  cols.erase(std::remove_if(cols.begin(), cols.end(), [&](const Column& c) { return c.def.name == name; }), cols.end());
}

void SourceBuilder::DropTable(const std::string& table) {
  m_tables.erase(std::remove_if(m_tables.begin(), m_tables.end(), [&](const Table& t) { return t.name == table; }),
                 m_tables.end());
}

std::int64_t SourceBuilder::add(const std::string& table, Values values) {
  Table& t = find(table);
  std::int64_t id;
  auto it = values.find("Id");
  if (it == values.end()) {
    id = t.nextId++;
    values["Id"] = Cell::integer(id);
  } else {
    id = it->second.i;
    // Keeps counted ids clear of given ones: after Id 7 the next is 8, and a later Id 3 leaves it
    // at 8. A repeated Id is not rejected.
    t.nextId = std::max(t.nextId, id + 1);
  }
  t.rows.push_back(std::move(values));
  return id;
}

std::int64_t SourceBuilder::AddCustomer(const std::string& firma, Values values) {
  // emplace does not overwrite, so a Firma already in values wins over the argument.
  values.emplace("Firma", Cell::text(firma));
  return add("Zakaznik", std::move(values));
}

std::int64_t SourceBuilder::AddAppliance(std::int64_t customerId, Values values) {
  values.emplace("Zakaznik_id", Cell::integer(customerId));
  return add("Spotrebic", std::move(values));
}

std::int64_t SourceBuilder::AddMeasurement(std::int64_t applianceId, Values values) {
  values.emplace("Spotrebic_id", Cell::integer(applianceId));
  return add("Mereni", std::move(values));
}

void SourceBuilder::write(const std::string& path, testsupport::WriterOptions options) const {
  std::vector<testsupport::TableData> data;
  for (const Table& t : m_tables) {
    testsupport::TableData td{t.name, {}, {}};
    for (const Column& c : t.columns) td.columns.push_back(c.def);
    for (const Values& row : t.rows) {
      for (const auto& [name, cell] : row) {
        // Without this check a misspelled name would be lost silently and the column's default
        // written instead.
        const bool known =
            std::any_of(t.columns.begin(), t.columns.end(), [&](const Column& c) { return c.def.name == name; });
        if (!known) throw std::runtime_error("fixture: no column " + name + " in " + t.name);
      }
      std::vector<Cell> cells;
      for (const Column& c : t.columns) {
        auto it = row.find(c.def.name);
        // A cell given as null counts as given, so a row can override a non-null default with
        // null.
        cells.push_back(it == row.end() ? c.defaultValue : it->second);
      }
      td.rows.push_back(std::move(cells));
    }
    data.push_back(std::move(td));
  }
  testsupport::writeAccessFile(path, data, options);
}

}  // namespace dravelo::exporttest

/*
 * Builds source databases for tests in memory and writes them out as Access files. The constructor
 * fills m_tables with the five tables, each column paired with the cell it gets when a row leaves
 * it out. Rows are kept as maps from column name to cell and are not checked against the columns
 * when added. The two meet in write, which looks up each column's value by name, fills the gaps
 * with the defaults and refuses names the table lacks. Columns can therefore be changed before or
 * after rows are added, as long as the names agree by the time write runs.
 */
#include "SourceFixture.h"

#include <algorithm>
#include <stdexcept>

#include "common/AccessDate.h"
#include "common/Utf8.h"

namespace dravelo::exporttest {

namespace {

// The length defaults to 255; SkupPouz and TridaOchrany below pass 2 and 4 instead.
ColumnDef Text(const std::string& name, int length = 255) { return {name, ColType::Text, length}; }
ColumnDef Of(const std::string& name, ColType type) { return {name, type, 255}; }

}  // namespace

double Day(int year, int month, int day) { return encodeAccessDate(year, month, day); }

// Column order here is the order in the written file. Id columns default to Null, but add gives
// each row an Id, so that default is not used for rows.
SourceBuilder::SourceBuilder(bool withDatumVyrazeni) {
  Table zakaznik{"Zakaznik", {}, {}};
  zakaznik.columns.push_back({Of("Id", ColType::Long), Cell::Null()});
  for (const char* c : {"Firma", "Ulice", "Mesto", "PSC", "IC", "Osoba", "Tel", "Email", "Poznamka1", "Poznamka2"})
    zakaznik.columns.push_back({Text(c), Cell::Null()});
  m_tables.push_back(zakaznik);

  Table spotrebic{"Spotrebic", {}, {}};
  spotrebic.columns.push_back({Of("Id", ColType::Long), Cell::Null()});
  spotrebic.columns.push_back({Of("Zakaznik_id", ColType::Long), Cell::Null()});
  // Left out entirely when withDatumVyrazeni is false, so a test can have no such column or add
  // its own spelling through SetColumn.
  if (withDatumVyrazeni) spotrebic.columns.push_back({Of("DatumVyrazeni", ColType::DateTime), Cell::Null()});
  for (const char* c : {"Nazev", "Typ", "Vyrobce", "KodRFID", "CarovyKod", "InventarniCislo", "VyrobniCislo", "Budova",
                        "Mistnost", "HmotnaOdpoved"})
    spotrebic.columns.push_back({Text(c), Cell::Null()});
  spotrebic.columns.push_back({Of("RokVyroby", ColType::Integer), Cell::Null()});
  spotrebic.columns.push_back({Of("JmenNapeti", ColType::Integer), Cell::Null()});
  spotrebic.columns.push_back({Of("JmenProud", ColType::Double), Cell::Null()});
  spotrebic.columns.push_back({Of("JmenPrikon", ColType::Long), Cell::Null()});
  spotrebic.columns.push_back({Of("DelkaSitPrivodu", ColType::Single), Cell::Null()});
  spotrebic.columns.push_back({Text("SkupPouz", 2), Cell::Null()});
  spotrebic.columns.push_back({Text("TridaOchrany", 4), Cell::Null()});
  spotrebic.columns.push_back({Of("TypNepripevSpotreb", ColType::Byte), Cell::Null()});
  spotrebic.columns.push_back({Of("Sestava", ColType::Byte), Cell::Null()});
  spotrebic.columns.push_back({Of("Poznamka", ColType::Memo), Cell::Null()});
  m_tables.push_back(spotrebic);

  Table mereni{"Mereni", {}, {}};
  mereni.columns.push_back({Of("Id", ColType::Long), Cell::Null()});
  mereni.columns.push_back({Of("Spotrebic_id", ColType::Long), Cell::Null()});
  mereni.columns.push_back({Of("Prohlidka", ColType::Boolean), Cell::Bool(false)});
  mereni.columns.push_back({Text("PznKProhlidce"), Cell::Null()});
  // The measured values default to zero, not Null, so a measurement added without them holds
  // zeros. The dates, notes and foreign keys default to Null.
  for (const char* c : {"IzOdporTrI", "IzOdporTrIIDrz", "IzOdporTrIISvitDrz", "IzOdporTrIINedrz", "IzOdporTrIII"})
    mereni.columns.push_back({Of(c, ColType::Long), Cell::Int(0)});
  for (const char* c : {"OdporOchrVodice", "ProudOchrVodicem", "DotykProud", "RozdilProud", "DotykRozdilProud",
                        "NahradUnikProudTrI", "NahradUnikProudTrII"})
    mereni.columns.push_back({Of(c, ColType::Double), Cell::Double(0)});
  mereni.columns.push_back({Of("DatumRevize", ColType::DateTime), Cell::Null()});
  mereni.columns.push_back({Of("TerminPristiRev", ColType::DateTime), Cell::Null()});
  mereni.columns.push_back({Of("ZkouskaChodu", ColType::Boolean), Cell::Bool(false)});
  mereni.columns.push_back({Text("PznZkouskaChodu"), Cell::Null()});
  mereni.columns.push_back({Of("CelkoveHodnoceni", ColType::Boolean), Cell::Bool(false)});
  mereni.columns.push_back({Of("RevTechnik_id", ColType::Long), Cell::Null()});
  mereni.columns.push_back({Of("MerPristroj_id", ColType::Long), Cell::Null()});
  m_tables.push_back(mereni);

  Table technik{"RevTechnik", {}, {}};
  technik.columns.push_back({Of("Id", ColType::Long), Cell::Null()});
  technik.columns.push_back({Text("Osoba"), Cell::Null()});
  technik.columns.push_back({Text("Osvedceni"), Cell::Null()});
  m_tables.push_back(technik);

  Table pristroj{"MerPristroj", {}, {}};
  pristroj.columns.push_back({Of("Id", ColType::Long), Cell::Null()});
  pristroj.columns.push_back({Text("TypPristroje"), Cell::Null()});
  pristroj.columns.push_back({Text("SerioveCislo"), Cell::Null()});
  pristroj.columns.push_back({Text("KalList"), Cell::Null()});
  m_tables.push_back(pristroj);
}

// Matches the exact letter case. The reference points into m_tables, so it does not outlive a
// DropTable.
SourceBuilder::Table& SourceBuilder::find(const std::string& name) {
  for (Table& t : m_tables)
    if (t.name == name) return t;
  throw std::runtime_error("fixture: no table " + name);
}

void SourceBuilder::SetColumn(const std::string& table, ColumnDef def, Cell defaultValue) {
  Table& t = find(table);
  for (Column& c : t.columns) {
    if (utf8::equalsIgnoreCase(c.def.name, def.name)) {
      // Replacing in place keeps the column's position but takes the new spelling of the name:
      // "DATUMVYRAZENI" over "DatumVyrazeni" leaves the capitals. Rows must then use that
      // spelling, since write compares names exactly.
      c = {std::move(def), std::move(defaultValue)};
      return;
    }
  }
  t.columns.push_back({std::move(def), std::move(defaultValue)});
}

// Only the column is renamed. Rows already added keep the old name as their key, and write then
// throws for them.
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
  // A name that matches no column changes nothing and raises no error. A row that still gives a
  // value for a dropped column makes write throw.
  cols.erase(std::remove_if(cols.begin(), cols.end(), [&](const Column& c) { return c.def.name == name; }), cols.end());
}

void SourceBuilder::DropTable(const std::string& table) {
  m_tables.erase(std::remove_if(m_tables.begin(), m_tables.end(), [&](const Table& t) { return t.name == table; }),
                 m_tables.end());
}

// Stores the row as given, plus its Id. Wrong column names are found in write, not here.
std::int64_t SourceBuilder::add(const std::string& table, Values values) {
  Table& t = find(table);
  std::int64_t id;
  auto it = values.find("Id");
  if (it == values.end()) {
    id = t.nextId++;
    values["Id"] = Cell::Int(id);
  } else {
    id = it->second.i;
    // Keeps counted ids clear of given ones: after a row with Id 50 the next counted Id is 51,
    // while a later given Id of 7 leaves the counter at 51.
    t.nextId = std::max(t.nextId, id + 1);
  }
  t.rows.push_back(std::move(values));
  return id;
}

std::int64_t SourceBuilder::AddCustomer(const std::string& firma, Values values) {
  // emplace does not overwrite, so a "Firma" already in values wins over the argument.
  // AddAppliance and AddMeasurement treat their foreign keys the same way.
  values.emplace("Firma", Cell::Text(firma));
  return add("Zakaznik", std::move(values));
}

std::int64_t SourceBuilder::AddAppliance(std::int64_t customerId, Values values) {
  values.emplace("Zakaznik_id", Cell::Int(customerId));
  return add("Spotrebic", std::move(values));
}

std::int64_t SourceBuilder::AddMeasurement(std::int64_t applianceId, Values values) {
  values.emplace("Spotrebic_id", Cell::Int(applianceId));
  return add("Mereni", std::move(values));
}

void SourceBuilder::write(const std::string& path, testsupport::WriterOptions options) const {
  std::vector<testsupport::TableData> data;
  for (const Table& t : m_tables) {
    testsupport::TableData td{t.name, {}, {}};
    for (const Column& c : t.columns) td.columns.push_back(c.def);
    for (const Values& row : t.rows) {
      for (const auto& [name, cell] : row) {
        // Without this check a misspelt name would be dropped silently and the test would run on
        // the default value. Letter case counts here, unlike in SetColumn.
        const bool known =
            std::any_of(t.columns.begin(), t.columns.end(), [&](const Column& c) { return c.def.name == name; });
        if (!known) throw std::runtime_error("fixture: no column " + name + " in " + t.name);
      }
      std::vector<Cell> cells;
      // The row map is sorted by name, so the cells are collected by walking the columns, which
      // keeps them in the order of td.columns.
      for (const Column& c : t.columns) {
        auto it = row.find(c.def.name);
        cells.push_back(it == row.end() ? c.defaultValue : it->second);
      }
      td.rows.push_back(std::move(cells));
    }
    data.push_back(std::move(td));
  }
  testsupport::WriteAccessFile(path, data, options);
}

}  // namespace dravelo::exporttest

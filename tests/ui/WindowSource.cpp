/*
 * Builds the tables of a source database in memory, fills them from a short description of
 * customers and writes them out as an Access file. Rows are given by column name and put into the
 * schema's column order, so a fixture need not know that order. The columns reported to the tests
 * come from the same table builder as the file, which keeps the two in step.
 */
#include "WindowSource.h"

#include <map>
#include <stdexcept>

#include "AccessWriter.h"
#include "SourceSchema.h"
#include "common/AccessDate.h"

namespace dravelo::uitest {

using testsupport::Cell;
using testsupport::ColType;
using testsupport::TableData;

namespace {

using NamedRow = std::map<std::string, Cell>;

// Text columns of Spotrebic whose content the tests do not choose; each gets its own name and the
// appliance id as its value.
const char* const kTextColumns[] = {"Nazev",           "Typ",          "Vyrobce", "KodRFID",  "CarovyKod",
                                    "InventarniCislo", "VyrobniCislo", "Budova",  "Mistnost", "HmotnaOdpoved"};

// The shared fixture schema's tables, Spotrebic with the grid's two extra columns at its end.
std::vector<TableData> WindowTables() {
  std::vector<TableData> tables = testsupport::fixtureSchema();
  for (TableData& table : tables) {
    if (table.name != "Spotrebic") continue;
    table.columns.push_back({"DatumNakupu", ColType::DateTime});
    table.columns.push_back({"Zaruka", ColType::Boolean});
  }
  return tables;
}

// The reference points into the vector and holds until a table is added to it or removed from it.
TableData& Find(std::vector<TableData>& tables, const std::string& name) {
  for (TableData& table : tables)
    if (table.name == name) return table;
  throw std::runtime_error("fixture has no table " + name);
}

// A row by column name; the columns not named are null.
void addRow(TableData& table, const NamedRow& named) {
  // Cells must stand in the order of table.columns, so the loop goes over the columns and not over
  // the map. A name in the map that matches no column is passed over without an error.
  std::vector<Cell> row;
  for (const auto& column : table.columns) {
    const auto found = named.find(column.name);
    row.push_back(found == named.end() ? Cell::null() : found->second);
  }
  table.rows.push_back(std::move(row));
}

}  // namespace

std::vector<std::string> SpotrebicColumns() {
  // Kept in a variable because Find() returns a reference into it, which the loop below still
  // uses.
  std::vector<TableData> tables = WindowTables();
  std::vector<std::string> names;
  for (const auto& column : Find(tables, "Spotrebic").columns) names.push_back(column.name);
  return names;
}

void WriteSource(const std::string& path, const FixtureSource& source) {
  std::vector<TableData> tables = WindowTables();
  // These references stay in use until the last row is added, so no table may be added or dropped
  // before then.
  TableData& zakaznik = Find(tables, "Zakaznik");
  TableData& spotrebic = Find(tables, "Spotrebic");
  TableData& mereni = Find(tables, "Mereni");

  for (const auto& z : source.customers) {
    NamedRow row{{"Id", Cell::integer(z.id)}, {"Firma", z.company.empty() ? Cell::null() : Cell::text(z.company)}};
    for (const char* c : {"Ulice", "Mesto", "PSC", "IC", "Osoba", "Tel", "Email", "Poznamka1", "Poznamka2"})
      row[c] = Cell::text("x");
    addRow(zakaznik, row);
  }

  // Ids run on across customers: with two appliances for the first and one for the second, the
  // appliances get 100, 101 and 102 and their measurements 1, 2 and 3.
  std::int64_t applianceId = 100;
  std::int64_t measurementId = 1;
  for (const auto& z : source.customers) {
    for (int i = 0; i < z.appliances; ++i) {
      const std::int64_t id = applianceId++;
      // With three appliances and retired = 1, just the one at i = 0 gets a date in DatumVyrazeni;
      // the other two get null.
      NamedRow appliance{
          {"Id", Cell::integer(id)},
          {"Zakaznik_id", Cell::integer(z.id)},
          {"DatumVyrazeni", i < z.retired ? Cell::date(encodeAccessDate(2023, 6, 30)) : Cell::null()},
          {"RokVyroby", Cell::integer(2020)},
          {"JmenNapeti", Cell::integer(230)},
          {"JmenProud", Cell::real(2.5)},
          {"JmenPrikon", Cell::integer(1500)},
          {"DelkaSitPrivodu", Cell::single(1.5f)},
          {"SkupPouz", Cell::text("A")},
          {"TridaOchrany", Cell::text("I")},
          {"TypNepripevSpotreb", Cell::integer(0)},
          {"Sestava", Cell::integer(1)},
          {"DatumNakupu", Cell::date(encodeAccessDate(2024, 3, 5, 14, 30))},
          {"Zaruka", Cell::boolean(id % 2 == 0)},
      };
      // Appliance 100 has "Typ 100" in Typ and "Budova 100" in Budova, so a test can tell from a
      // cell which row and column it came from.
      for (const char* c : kTextColumns) appliance[c] = Cell::text(std::string(c) + " " + std::to_string(id));
      addRow(spotrebic, appliance);

      NamedRow measurement{{"Id", Cell::integer(measurementId++)},
                           {"Spotrebic_id", Cell::integer(id)},
                           {"Prohlidka", Cell::boolean(true)},
                           {"PznKProhlidce", Cell::text("ok")},
                           {"DatumRevize", Cell::date(encodeAccessDate(2025, 1, 10))},
                           {"TerminPristiRev", Cell::date(encodeAccessDate(2026, 1, 10))},
                           {"ZkouskaChodu", Cell::boolean(true)},
                           {"CelkoveHodnoceni", Cell::boolean(true)},
                           {"RevTechnik_id", Cell::integer(1)},
                           {"MerPristroj_id", Cell::integer(1)}};
      for (const char* c : {"IzOdporTrI", "IzOdporTrIIDrz", "IzOdporTrIISvitDrz", "IzOdporTrIINedrz", "IzOdporTrIII"})
        measurement[c] = Cell::integer(0);
      // Replaces one of the zeros set by the loop above, so this has to come after it.
      measurement["IzOdporTrI"] = Cell::integer(200);
      for (const char* c : {"OdporOchrVodice", "ProudOchrVodicem", "DotykProud", "RozdilProud", "DotykRozdilProud",
                            "NahradUnikProudTrI", "NahradUnikProudTrII"})
        measurement[c] = Cell::real(0);
      // Likewise overwrites the zero from the loop, leaving the other six readings at 0.
      measurement["OdporOchrVodice"] = Cell::real(0.1);
      addRow(mereni, measurement);
    }
  }
  // The technician and the instrument both have Id 1, the number every measurement row refers to.
  addRow(Find(tables, "RevTechnik"),
         {{"Id", Cell::integer(1)}, {"Osoba", Cell::text("Jan Dvořák")}, {"Osvedceni", Cell::text("123/2020")}});
  addRow(Find(tables, "MerPristroj"), {{"Id", Cell::integer(1)},
                                       {"TypPristroje", Cell::text("Ohmira")},
                                       {"SerioveCislo", Cell::text("SN1")},
                                       {"KalList", Cell::text("KL7")}});

  // Tables are dropped last, because erasing moves the remaining ones within the vector and the
  // references taken above would no longer name the right table. Filling first also lets Find()
  // succeed whichever tables the source leaves out.
  std::erase_if(tables, [&](const TableData& t) {
    return (source.noZakaznik && t.name == "Zakaznik") || (source.noSpotrebic && t.name == "Spotrebic") ||
           (source.noMereni && t.name == "Mereni");
  });
  testsupport::writeAccessFile(path, tables);
}

}  // namespace dravelo::uitest

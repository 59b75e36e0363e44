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

const char* const kTextColumns[] = {"Nazev",           "Typ",          "Vyrobce", "KodRFID",  "CarovyKod",
                                    "InventarniCislo", "VyrobniCislo", "Budova",  "Mistnost", "HmotnaOdpoved"};

// The shared fixture schema's tables, Spotrebic with the grid's two extra columns at its end.
std::vector<TableData> WindowTables() {
  std::vector<TableData> tables = testsupport::FixtureSchema();
  for (TableData& table : tables) {
    if (table.name != "Spotrebic") continue;
    table.columns.push_back({"DatumNakupu", ColType::DateTime});
    table.columns.push_back({"Zaruka", ColType::Boolean});
  }
  return tables;
}

TableData& Find(std::vector<TableData>& tables, const std::string& name) {
  for (TableData& table : tables)
    if (table.name == name) return table;
  throw std::runtime_error("fixture has no table " + name);
}

// A row by column name; the columns not named are null.
void AddRow(TableData& table, const NamedRow& named) {
  std::vector<Cell> row;
  for (const auto& column : table.columns) {
    const auto found = named.find(column.name);
    row.push_back(found == named.end() ? Cell::Null() : found->second);
  }
  table.rows.push_back(std::move(row));
}

}  // namespace

std::vector<std::string> SpotrebicColumns() {
  std::vector<TableData> tables = WindowTables();
  std::vector<std::string> names;
  for (const auto& column : Find(tables, "Spotrebic").columns) names.push_back(column.name);
  return names;
}

void WriteSource(const std::string& path, const FixtureSource& source) {
  std::vector<TableData> tables = WindowTables();
  TableData& zakaznik = Find(tables, "Zakaznik");
  TableData& spotrebic = Find(tables, "Spotrebic");
  TableData& mereni = Find(tables, "Mereni");

  for (const auto& z : source.customers) {
    NamedRow row{{"Id", Cell::Int(z.id)}, {"Firma", z.company.empty() ? Cell::Null() : Cell::Text(z.company)}};
    for (const char* c : {"Ulice", "Mesto", "PSC", "IC", "Osoba", "Tel", "Email", "Poznamka1", "Poznamka2"})
      row[c] = Cell::Text("x");
    AddRow(zakaznik, row);
  }

  std::int64_t applianceId = 100;
  std::int64_t measurementId = 1;
  for (const auto& z : source.customers) {
    for (int i = 0; i < z.appliances; ++i) {
      const std::int64_t id = applianceId++;
      NamedRow appliance{
          {"Id", Cell::Int(id)},
          {"Zakaznik_id", Cell::Int(z.id)},
          {"DatumVyrazeni", i < z.retired ? Cell::Date(encodeAccessDate(2023, 6, 30)) : Cell::Null()},
          {"RokVyroby", Cell::Int(2020)},
          {"JmenNapeti", Cell::Int(230)},
          {"JmenProud", Cell::Double(2.5)},
          {"JmenPrikon", Cell::Int(1500)},
          {"DelkaSitPrivodu", Cell::Single(1.5f)},
          {"SkupPouz", Cell::Text("A")},
          {"TridaOchrany", Cell::Text("I")},
          {"TypNepripevSpotreb", Cell::Int(0)},
          {"Sestava", Cell::Int(1)},
          {"DatumNakupu", Cell::Date(encodeAccessDate(2024, 3, 5, 14, 30))},
          {"Zaruka", Cell::Bool(id % 2 == 0)},
      };
      for (const char* c : kTextColumns) appliance[c] = Cell::Text(std::string(c) + " " + std::to_string(id));
      AddRow(spotrebic, appliance);

      NamedRow measurement{{"Id", Cell::Int(measurementId++)},
                           {"Spotrebic_id", Cell::Int(id)},
                           {"Prohlidka", Cell::Bool(true)},
                           {"PznKProhlidce", Cell::Text("ok")},
                           {"DatumRevize", Cell::Date(encodeAccessDate(2025, 1, 10))},
                           {"TerminPristiRev", Cell::Date(encodeAccessDate(2026, 1, 10))},
                           {"ZkouskaChodu", Cell::Bool(true)},
                           {"CelkoveHodnoceni", Cell::Bool(true)},
                           {"RevTechnik_id", Cell::Int(1)},
                           {"MerPristroj_id", Cell::Int(1)}};
      for (const char* c : {"IzOdporTrI", "IzOdporTrIIDrz", "IzOdporTrIISvitDrz", "IzOdporTrIINedrz", "IzOdporTrIII"})
        measurement[c] = Cell::Int(0);
      measurement["IzOdporTrI"] = Cell::Int(200);
      for (const char* c : {"OdporOchrVodice", "ProudOchrVodicem", "DotykProud", "RozdilProud", "DotykRozdilProud",
                            "NahradUnikProudTrI", "NahradUnikProudTrII"})
        measurement[c] = Cell::Double(0);
      measurement["OdporOchrVodice"] = Cell::Double(0.1);
      AddRow(mereni, measurement);
    }
  }
  AddRow(Find(tables, "RevTechnik"),
         {{"Id", Cell::Int(1)}, {"Osoba", Cell::Text("Jan Dvořák")}, {"Osvedceni", Cell::Text("123/2020")}});
  AddRow(Find(tables, "MerPristroj"), {{"Id", Cell::Int(1)},
                                       {"TypPristroje", Cell::Text("Ohmira")},
                                       {"SerioveCislo", Cell::Text("SN1")},
                                       {"KalList", Cell::Text("KL7")}});

  std::erase_if(tables, [&](const TableData& t) {
    return (source.noZakaznik && t.name == "Zakaznik") || (source.noSpotrebic && t.name == "Spotrebic") ||
           (source.noMereni && t.name == "Mereni");
  });
  testsupport::WriteAccessFile(path, tables);
}

}  // namespace dravelo::uitest

/*
 * Builds small Access databases from a list of customers and writes each with a single writer
 * call. WriteSource fills the tables in memory one after another and hands them over together at
 * the end. Cells carry no column names: a row matches its columns by position alone, so a change
 * to a column list needs the same change where the rows are filled. SpotrebicColumns supplies the
 * appliance column order to WriteSource and to tests that check the grid.
 */
#include "WindowSource.h"

#include "AccessWriter.h"
#include "common/AccessDate.h"

namespace dravelo::uitest {

using testsupport::Cell;
using testsupport::ColType;
using testsupport::ColumnDef;
using testsupport::TableData;

namespace {

// Used for the column names and, in the same order, for the cell texts, so a name added here
// extends both.
const char* const kTextColumns[] = {"Nazev",           "Typ",          "Vyrobce", "KodRFID",  "CarovyKod",
                                    "InventarniCislo", "VyrobniCislo", "Budova",  "Mistnost", "HmotnaOdpoved"};

}  // namespace

// Gives 3 leading names, the 10 text columns and 12 more, 25 in all. The appliance rows push their
// cells in this order; moving a name here without moving its cell puts values under the wrong
// columns.
std::vector<std::string> SpotrebicColumns() {
  std::vector<std::string> names{"Id", "Zakaznik_id", "DatumVyrazeni"};
  names.insert(names.end(), std::begin(kTextColumns), std::end(kTextColumns));
  for (const char* c : {"RokVyroby", "JmenNapeti", "JmenProud", "JmenPrikon", "DelkaSitPrivodu", "SkupPouz",
                        "TridaOchrany", "TypNepripevSpotreb", "Sestava", "Poznamka", "DatumNakupu", "Zaruka"})
    names.push_back(c);
  return names;
}

void WriteSource(const std::string& path, const FixtureSource& source) {
  std::vector<TableData> tables;

  // Leaving this table out changes nothing below: the same customers still get their appliances
  // and measurements.
  if (!source.noZakaznik) {
    TableData t{"Zakaznik", {{"Id", ColType::Long}, {"Firma", ColType::Text, 100}}, {}};
    for (const char* c : {"Ulice", "Mesto", "PSC", "IC", "Osoba", "Tel", "Email", "Poznamka1", "Poznamka2"})
      t.columns.push_back({c, ColType::Text, 100});
    for (const auto& z : source.customers) {
      std::vector<Cell> row{Cell::Int(z.id), z.company.empty() ? Cell::Null() : Cell::Text(z.company)};
      // One filler for each of the nine columns added after Id and Firma; the count must follow
      // that list.
      for (int i = 0; i < 9; ++i) row.push_back(Cell::Text("x"));
      t.rows.push_back(row);
    }
    tables.push_back(std::move(t));
  }

  TableData spotrebic{"Spotrebic", {}, {}};
  TableData mereni{"Mereni", {}, {}};
  for (const std::string& name : SpotrebicColumns()) {
    // Text unless a line below names the column, so a new column of another type needs its own
    // line here.
    ColType type = ColType::Text;
    if (name == "Id" || name == "Zakaznik_id" || name == "JmenPrikon") type = ColType::Long;
    if (name == "DatumVyrazeni" || name == "DatumNakupu") type = ColType::DateTime;
    if (name == "RokVyroby" || name == "JmenNapeti") type = ColType::Integer;
    if (name == "JmenProud") type = ColType::Double;
    if (name == "DelkaSitPrivodu") type = ColType::Single;
    if (name == "TypNepripevSpotreb" || name == "Sestava") type = ColType::Byte;
    if (name == "Poznamka") type = ColType::Memo;
    if (name == "Zaruka") type = ColType::Boolean;
    spotrebic.columns.push_back({name, type, 100});
  }
  mereni.columns = {{"Id", ColType::Long},
                    {"Spotrebic_id", ColType::Long},
                    {"Prohlidka", ColType::Boolean},
                    {"PznKProhlidce", ColType::Text, 100}};
  for (const char* c : {"IzOdporTrI", "IzOdporTrIIDrz", "IzOdporTrIISvitDrz", "IzOdporTrIINedrz", "IzOdporTrIII"})
    mereni.columns.push_back({c, ColType::Long});
  for (const char* c : {"OdporOchrVodice", "ProudOchrVodicem", "DotykProud", "RozdilProud", "DotykRozdilProud",
                        "NahradUnikProudTrI", "NahradUnikProudTrII"})
    mereni.columns.push_back({c, ColType::Double});
  for (ColumnDef c : std::vector<ColumnDef>{{"DatumRevize", ColType::DateTime},
                                            {"TerminPristiRev", ColType::DateTime},
                                            {"ZkouskaChodu", ColType::Boolean},
                                            {"PznZkouskaChodu", ColType::Text, 100},
                                            {"CelkoveHodnoceni", ColType::Boolean},
                                            {"RevTechnik_id", ColType::Long},
                                            {"MerPristroj_id", ColType::Long}})
    mereni.columns.push_back(c);

  // Both counters run on across customers, which keeps ids unique in the file. With 3, 0 and 25
  // appliances the customers get ids 100 to 102, none, and 103 to 127, with measurements 1 to 28.
  std::int64_t applianceId = 100;
  std::int64_t measurementId = 1;
  for (const auto& z : source.customers) {
    for (int i = 0; i < z.appliances; ++i) {
      const std::int64_t id = applianceId++;
      // With 5 appliances and 2 retired, i = 0 and 1 get the date and the other three NULL.
      const Cell retiredOn = i < z.retired ? Cell::Date(encodeAccessDate(2023, 6, 30)) : Cell::Null();
      std::vector<Cell> row{Cell::Int(id), Cell::Int(z.id), retiredOn};
      // Column name plus id, such as "Nazev 100", tells apart the values of different columns and
      // rows.
      for (const char* c : kTextColumns) row.push_back(Cell::Text(std::string(c) + " " + std::to_string(id)));
      row.push_back(Cell::Int(2020));                                   // RokVyroby
      row.push_back(Cell::Int(230));                                    // JmenNapeti
      row.push_back(Cell::Double(2.5));                                 // JmenProud
      row.push_back(Cell::Int(1500));                                   // JmenPrikon
      row.push_back(Cell::Single(1.5f));                                // DelkaSitPrivodu
      row.push_back(Cell::Text("A"));                                   // SkupPouz
      row.push_back(Cell::Text("I"));                                   // TridaOchrany
      row.push_back(Cell::Int(0));                                      // TypNepripevSpotreb
      row.push_back(Cell::Int(1));                                      // Sestava
      row.push_back(Cell::Null());                                      // Poznamka
      row.push_back(Cell::Date(encodeAccessDate(2024, 3, 5, 14, 30)));  // DatumNakupu
      row.push_back(Cell::Bool(id % 2 == 0));                           // Zaruka
      spotrebic.rows.push_back(row);

      std::vector<Cell> m{Cell::Int(measurementId++), Cell::Int(id), Cell::Bool(true), Cell::Text("ok")};
      // 200 goes to IzOdporTrI and 0 to the other four; the next line likewise gives 0.1 to
      // OdporOchrVodice and 0 to the other six.
      for (int k = 0; k < 5; ++k) m.push_back(Cell::Int(k == 0 ? 200 : 0));
      for (int k = 0; k < 7; ++k) m.push_back(Cell::Double(k == 0 ? 0.1 : 0));
      m.push_back(Cell::Date(encodeAccessDate(2025, 1, 10)));
      m.push_back(Cell::Date(encodeAccessDate(2026, 1, 10)));
      m.push_back(Cell::Bool(true));
      m.push_back(Cell::Null());
      m.push_back(Cell::Bool(true));
      m.push_back(Cell::Int(1));
      m.push_back(Cell::Int(1));
      mereni.rows.push_back(m);
    }
  }
  // Decided only here because the loop fills both tables together.
  if (!source.noSpotrebic) tables.push_back(std::move(spotrebic));
  if (!source.noMereni) tables.push_back(std::move(mereni));

  // Its one row has Id 1, as has the one in MerPristroj; the last two cells of each measurement
  // refer to them.
  tables.push_back({"RevTechnik",
                    {{"Id", ColType::Long}, {"Osoba", ColType::Text, 100}, {"Osvedceni", ColType::Text, 100}},
                    {{Cell::Int(1), Cell::Text("Jan Dvořák"), Cell::Text("123/2020")}}});
  tables.push_back({"MerPristroj",
                    {{"Id", ColType::Long},
                     {"TypPristroje", ColType::Text, 100},
                     {"SerioveCislo", ColType::Text, 100},
                     {"KalList", ColType::Text, 100}},
                    {{Cell::Int(1), Cell::Text("Ohmira"), Cell::Text("SN1"), Cell::Text("KL7")}}});
  testsupport::WriteAccessFile(path, tables);
}

}  // namespace dravelo::uitest

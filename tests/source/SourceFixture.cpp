#include "SourceFixture.h"

#include "common/NumberFormat.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <stdexcept>

namespace dravelo::sourcetest {

SourceTables SourceTables::Standard() {
  SourceTables s;
  s.tables.push_back({"Zakaznik",
                      {{"Id", ColType::Long},
                       {"Firma", ColType::Text, 100},
                       {"Ulice", ColType::Text, 100},
                       {"Mesto", ColType::Text, 50},
                       {"PSC", ColType::Text, 10},
                       {"IC", ColType::Text, 20},
                       {"Osoba", ColType::Text, 100},
                       {"Tel", ColType::Text, 30},
                       {"Email", ColType::Text, 100},
                       {"Poznamka1", ColType::Text, 255},
                       {"Poznamka2", ColType::Text, 255}},
                      {}});
  s.tables.push_back({"Spotrebic",
                      {{"Id", ColType::Long},
                       {"Zakaznik_id", ColType::Long},
                       {"Nazev", ColType::Text, 100},
                       {"Typ", ColType::Text, 100},
                       {"Vyrobce", ColType::Text, 100},
                       {"KodRFID", ColType::Text, 50},
                       {"CarovyKod", ColType::Text, 50},
                       {"InventarniCislo", ColType::Text, 50},
                       {"VyrobniCislo", ColType::Text, 50},
                       {"Budova", ColType::Text, 50},
                       {"Mistnost", ColType::Text, 50},
                       {"HmotnaOdpoved", ColType::Text, 100},
                       {"RokVyroby", ColType::Integer},
                       {"JmenNapeti", ColType::Long},
                       {"JmenProud", ColType::Double},
                       {"JmenPrikon", ColType::Long},
                       {"DelkaSitPrivodu", ColType::Double},
                       {"SkupPouz", ColType::Text, 10},
                       {"TridaOchrany", ColType::Text, 10},
                       {"TypNepripevSpotreb", ColType::Byte},
                       {"Sestava", ColType::Byte},
                       {"Poznamka", ColType::Memo},
                       {"DatumVyrazeni", ColType::DateTime}},
                      {}});
  s.tables.push_back({"Mereni",
                      {{"Id", ColType::Long},
                       {"Spotrebic_id", ColType::Long},
                       {"Prohlidka", ColType::Boolean},
                       {"PznKProhlidce", ColType::Text, 255},
                       {"IzOdporTrI", ColType::Long},
                       {"IzOdporTrIIDrz", ColType::Long},
                       {"IzOdporTrIISvitDrz", ColType::Long},
                       {"IzOdporTrIINedrz", ColType::Long},
                       {"IzOdporTrIII", ColType::Long},
                       {"OdporOchrVodice", ColType::Double},
                       {"ProudOchrVodicem", ColType::Double},
                       {"DotykProud", ColType::Double},
                       {"RozdilProud", ColType::Double},
                       {"DotykRozdilProud", ColType::Double},
                       {"NahradUnikProudTrI", ColType::Double},
                       {"NahradUnikProudTrII", ColType::Double},
                       {"DatumRevize", ColType::DateTime},
                       {"TerminPristiRev", ColType::DateTime},
                       {"ZkouskaChodu", ColType::Boolean},
                       {"PznZkouskaChodu", ColType::Text, 255},
                       {"CelkoveHodnoceni", ColType::Boolean},
                       {"RevTechnik_id", ColType::Long},
                       {"MerPristroj_id", ColType::Long}},
                      {}});
  s.tables.push_back(
      {"RevTechnik", {{"Id", ColType::Long}, {"Osoba", ColType::Text, 100}, {"Osvedceni", ColType::Text, 100}}, {}});
  s.tables.push_back({"MerPristroj",
                      {{"Id", ColType::Long},
                       {"TypPristroje", ColType::Text, 100},
                       {"SerioveCislo", ColType::Text, 100},
                       {"KalList", ColType::Text, 100}},
                      {}});
  return s;
}

TableData& SourceTables::Table(const std::string& name) {
  for (auto& t : tables)
    if (t.name == name) return t;
  throw std::runtime_error("fixture has no table " + name);
}

bool SourceTables::HasTable(const std::string& name) const {
  for (const auto& t : tables)
    if (t.name == name) return true;
  return false;
}

void SourceTables::RemoveTable(const std::string& name) {
  std::erase_if(tables, [&](const TableData& t) { return t.name == name; });
}

void SourceTables::SetColumn(const std::string& table, const std::string& column, ColType type,
                             const std::string& newName) {
  TableData& t = Table(table);
  if (!t.rows.empty()) throw std::runtime_error("change columns before adding rows");
  for (auto& c : t.columns) {
    if (c.name == column) {
      c.type = type;
      if (!newName.empty()) c.name = newName;
      return;
    }
  }
  t.columns.push_back({newName.empty() ? column : newName, type, 100});
}

void SourceTables::RemoveColumn(const std::string& table, const std::string& column) {
  TableData& t = Table(table);
  if (!t.rows.empty()) throw std::runtime_error("change columns before adding rows");
  std::erase_if(t.columns, [&](const ColumnDef& c) { return c.name == column; });
}

void SourceTables::AddRow(const std::string& table, const NamedRow& named) {
  TableData& t = Table(table);
  std::vector<Cell> row;
  std::size_t used = 0;
  for (const auto& c : t.columns) {
    const auto found = named.find(c.name);
    if (found != named.end()) {
      row.push_back(found->second);
      ++used;
    } else {
      row.push_back(c.type == ColType::Boolean ? Cell::Bool(false) : Cell::Null());
    }
  }
  if (used != named.size()) throw std::runtime_error("row names a column that " + table + " lacks");
  t.rows.push_back(std::move(row));
}

void SourceTables::write(const std::string& path, testsupport::WriterOptions options) const {
  testsupport::WriteAccessFile(path, tables, options);
}

void BumpModificationTime(const std::string& path, int seconds) {
  const std::filesystem::path file = testsupport::pathOf(path);
  std::filesystem::last_write_time(file, std::filesystem::last_write_time(file) + std::chrono::seconds(seconds));
}

}  // namespace dravelo::sourcetest

namespace {

// Every test here reads numbers with a comma, as on the Czech systems the tool serves.
class CommaSeparator : public ::testing::Environment {
 public:
  void SetUp() override { dravelo::setDecimalSeparator(","); }
};

[[maybe_unused]] ::testing::Environment* const kCommaSeparator =
    ::testing::AddGlobalTestEnvironment(new CommaSeparator);

}  // namespace

/*
 * Describes the five inspection tables and supplies the values that go into their rows.
 * sourceSchema() is the base definition, and fixtureSchema() derives its variant from a fresh
 * copy, so a column added to the first appears in both. The remaining functions turn dates and
 * strings into what a cell holds and offer a fixed list of appliances to pick from. Nothing here
 * changes shared state after it is built.
 */
#include "SourceSchema.h"

#include <algorithm>

namespace dravelo::testsupport {

// The number after a Text type is its length, and the empty braces closing each table are its
// rows. The order of tables and columns matters: fixtureSchema() moves tables by position, and
// writeSampleDatabase() fills cells by position.
std::vector<TableData> sourceSchema() {
  return {
      {"Zakaznik",
       {{"Id", ColType::Long},
        {"Firma", ColType::Text, 100},
        {"Ulice", ColType::Text, 80},
        {"Mesto", ColType::Text, 50},
        {"PSC", ColType::Text, 10},
        {"IC", ColType::Text, 12},
        {"Osoba", ColType::Text, 60},
        {"Tel", ColType::Text, 30},
        {"Email", ColType::Text, 60},
        {"Poznamka1", ColType::Text, 255},
        {"Poznamka2", ColType::Memo}},
       {}},
      {"RevTechnik", {{"Id", ColType::Long}, {"Osoba", ColType::Text, 60}, {"Osvedceni", ColType::Text, 50}}, {}},
      {"MerPristroj",
       {{"Id", ColType::Long},
        {"TypPristroje", ColType::Text, 60},
        {"SerioveCislo", ColType::Text, 30},
        {"KalList", ColType::Text, 50}},
       {}},
      {"Spotrebic",
       {{"Id", ColType::Long},
        {"Zakaznik_id", ColType::Long},
        {"Nazev", ColType::Text, 100},
        {"Typ", ColType::Text, 50},
        {"Vyrobce", ColType::Text, 50},
        {"KodRFID", ColType::Text, 30},
        {"CarovyKod", ColType::Text, 30},
        {"InventarniCislo", ColType::Text, 30},
        {"VyrobniCislo", ColType::Text, 30},
        {"Budova", ColType::Text, 50},
        {"Mistnost", ColType::Text, 50},
        {"HmotnaOdpoved", ColType::Text, 60},
        {"RokVyroby", ColType::Integer},
        {"JmenNapeti", ColType::Integer},
        {"JmenProud", ColType::Double},
        {"JmenPrikon", ColType::Long},
        {"DelkaSitPrivodu", ColType::Double},
        {"SkupPouz", ColType::Text, 10},
        {"TridaOchrany", ColType::Text, 10},
        {"TypNepripevSpotreb", ColType::Integer},
        {"Sestava", ColType::Integer},
        {"Poznamka", ColType::Memo},
        {"DatumVyrazeni", ColType::DateTime}},
       {}},
      {"Mereni",
       {{"Id", ColType::Long},
        {"Spotrebic_id", ColType::Long},
        {"DatumRevize", ColType::DateTime},
        {"TerminPristiRev", ColType::DateTime},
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
        {"ZkouskaChodu", ColType::Boolean},
        {"PznZkouskaChodu", ColType::Text, 255},
        {"CelkoveHodnoceni", ColType::Boolean},
        {"RevTechnik_id", ColType::Long},
        {"MerPristroj_id", ColType::Long}},
       {}},
  };
}

std::vector<TableData> fixtureSchema() {
  std::vector<TableData> tables = sourceSchema();
  // Zakaznik, RevTechnik, MerPristroj, Spotrebic, Mereni -> Zakaznik, Spotrebic, Mereni, RevTechnik, MerPristroj
  std::rotate(tables.begin() + 1, tables.begin() + 3, tables.end());
  // Columns are matched by name in whichever table they occur. A column renamed in sourceSchema()
  // would keep its original type here without any error. Memo columns are left as they are.
  for (TableData& table : tables) {
    for (ColumnDef& column : table.columns) {
      if (column.type == ColType::Text) column.textLength = 255;
      if (column.name == "DelkaSitPrivodu") column.type = ColType::Single;
      if (column.name == "TypNepripevSpotreb" || column.name == "Sestava") column.type = ColType::Byte;
    }
  }
  return tables;
}

// Counts the days of both dates from a common origin and subtracts, so the origin cancels out. The
// arguments are not checked: April 31 gives the number of May 1.
double dayNumber(int year, int month, int day) {
  auto days = [](int y, int m, int d) {
    // The year is taken to start in March, which puts the leap day at its end; January and
    // February belong to the year before.
    y -= m <= 2;
    // Rounds down for negative years too, so that yoe stays within 0 to 399. Each era of 400 years
    // has 146097 days.
    const int era = (y >= 0 ? y : y - 399) / 400;
    const int yoe = y - era * 400;
    // Day of the year from March 1 as 0. The integer division yields the month starts: March 0,
    // April 31, May 61.
    const int doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    return era * 146097 + yoe * 365 + yoe / 4 - yoe / 100 + doy;
  };
  // For 1900-01-01 this is 693901 - 693899 = 2.
  return days(year, month, day) - days(1899, 12, 30);
}

Cell textOrNull(const std::string& s) { return s.empty() ? Cell::null() : Cell::text(s); }

// Built on the first call and kept until the program ends, so the reference stays valid. The
// sample database draws an index into this list, so adding, removing or reordering entries changes
// its appliances.
const std::vector<ApplianceKind>& applianceKinds() {
  static const std::vector<ApplianceKind> kKinds = {
      {"Vrtačka příklepová", "PSB 500 RE", "Bosch", 230, 2.2, 500, "II", 2},
      {"Úhlová bruska", "GWS 750-125", "Bosch", 230, 3.3, 750, "II", 2},
      {"Prodlužovací kabel 25 m", "PK-25", "Emos", 230, 16, 3680, "I", 3},
      {"Rychlovarná konvice", "WK 2000", "Sencor", 230, 8.7, 2000, "I", 1},
      {"Mikrovlnná trouba", "MWE 2100", "ETA", 230, 5.0, 1150, "I", 1},
      {"Počítač stolní", "OptiPlex 7090", "Dell", 230, 1.3, 260, "I", 1},
      {"Monitor", "P2422H", "Dell", 230, 0.3, 45, "I", 1},
      {"Kopírka", "bizhub C250i", "Konica Minolta", 230, 7.0, 1500, "I", 1},
      {"Svářečka invertorová", "MMA 160", "Güde", 230, 15.5, 3600, "I", 2},
      {"Lednice", "RB 33", "Samsung", 230, 0.6, 120, "I", 1},
      {"Pájecí stanice", "WE 1010", "Weller", 230, 0.4, 95, "II", 1},
      {"Kávovar", "EA 8105", "Krups", 230, 6.3, 1450, "I", 1},
  };
  return kKinds;
}

}  // namespace dravelo::testsupport

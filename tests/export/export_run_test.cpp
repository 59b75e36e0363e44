// The customer export run end to end: a source written by the fixture writer, a real SQLite
// target, read back through the sqlite3 library.
#include <gtest/gtest.h>
#include <sqlite3.h>
#ifdef _WIN32
#ifndef NOMINMAX
#define NOMINMAX
#endif
#define WIN32_LEAN_AND_MEAN
#include <windows.h>
#else
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <ostream>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "ExportRunFixture.h"
#include "SourceFixture.h"
#include "TargetReader.h"
#include "common/NumberFormat.h"
#include "export/ExportRun.h"
#include "export/TargetFile.h"
#include "export/TargetRows.h"
#include "platform/FileSystem.h"
#include "source/SourceDatabase.h"
#include "sqlite/SqliteDatabase.h"

namespace dravelo::exporttest {
namespace {

namespace fs = std::filesystem;
using exporter::ExportSummary;

// Binary mode keeps line-end bytes as they are on Windows too, so two results compare the files
// byte for byte. A file that cannot be opened gives an empty string, not an error.
std::string Bytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Compared by content with the status texts the run reports, and used by the hooks to tell which
// phase is running. A text changed in the export has to be changed here too, or the hooks would
// never make their triggers.
const char* const kStatusSpotrebice = "Export spotřebičů";
const char* const kStatusMereni = "Export měření";

// A technician and an instrument for the joined texts.
void AddTechnikAndPristroj(SourceBuilder& s) {
  // Ids 4 and 6 are the ones a measurement names in RevTechnik_id and MerPristroj_id to get the
  // joined texts.
  s.add("RevTechnik",
        {{"Id", Cell::integer(4)}, {"Osoba", Cell::text("Petr Dvořák")}, {"Osvedceni", Cell::text("123/2020")}});
  s.add("MerPristroj", {{"Id", Cell::integer(6)},
                        {"TypPristroje", Cell::text("Ohmira 2051")},
                        {"SerioveCislo", Cell::text("RX-9")},
                        {"KalList", Cell::text("KL-2024")}});
}

// Some target columns are copied and some are computed from several source columns: IzOdpor is 100
// + 50 = 150, DotykProud is 0.1 + 0.2 = 0.3, NahradUnikProud is 0.5 + 0.25 = 0.75, and the
// counters 2 and 0 are written as 3 and 1.
TEST_F(ExportRunTest, WritesEveryColumnWithItsStorageClass) {
  SourceBuilder s;
  AddTechnikAndPristroj(s);
  const auto c = s.AddCustomer("Elektro Novák s.r.o.");
  const auto a =
      s.AddAppliance(c, {{"Nazev", Cell::text("Vrtačka")},        {"Typ", Cell::text("PSB 500")},
                         {"Vyrobce", Cell::text("Bosch")},        {"KodRFID", Cell::text("E200-1")},
                         {"CarovyKod", Cell::text("8590001")},    {"InventarniCislo", Cell::text("INV-7")},
                         {"VyrobniCislo", Cell::text("SN123")},   {"Budova", Cell::text("A")},
                         {"Mistnost", Cell::text("101")},         {"HmotnaOdpoved", Cell::text("Jan Novák")},
                         {"RokVyroby", Cell::integer(2019)},      {"JmenNapeti", Cell::integer(230)},
                         {"JmenProud", Cell::real(2.5)},          {"JmenPrikon", Cell::integer(500)},
                         {"DelkaSitPrivodu", Cell::single(1.5f)}, {"SkupPouz", Cell::text("A")},
                         {"TridaOchrany", Cell::text("II")},      {"TypNepripevSpotreb", Cell::integer(2)},
                         {"Sestava", Cell::integer(0)},           {"Poznamka", Cell::text("Nářadí v dílně")}});
  // DatumRevize carries 14.5 / 24 of a day, half past two in the afternoon; the target keeps the
  // day alone, '2024-03-05'.
  s.AddMeasurement(a, {{"Prohlidka", Cell::boolean(true)},
                       {"PznKProhlidce", Cell::text("bez závad")},
                       {"IzOdporTrI", Cell::integer(100)},
                       {"IzOdporTrIIDrz", Cell::integer(50)},
                       {"OdporOchrVodice", Cell::real(0.12)},
                       {"ProudOchrVodicem", Cell::real(0.1)},
                       {"DotykProud", Cell::real(0.2)},
                       {"RozdilProud", Cell::real(0.25)},
                       {"NahradUnikProudTrI", Cell::real(0.5)},
                       {"NahradUnikProudTrII", Cell::real(0.25)},
                       {"DatumRevize", Cell::date(Day(2024, 3, 5) + 14.5 / 24)},
                       {"TerminPristiRev", Cell::date(Day(2026, 3, 5))},
                       {"ZkouskaChodu", Cell::boolean(false)},
                       {"PznZkouskaChodu", Cell::text("chod v pořádku")},
                       {"CelkoveHodnoceni", Cell::boolean(true)},
                       {"RevTechnik_id", Cell::integer(4)},
                       {"MerPristroj_id", Cell::integer(6)}});
  // Without technician or instrument, dates, notes: the joined texts are the separators alone.
  s.AddMeasurement(a, {{"DatumRevize", Cell::date(Day(2025, 1, 2))}});
  connect(s);

  const ExportSummary summary = Export(std::to_string(c));
  EXPECT_EQ(summary.appliances, 1);
  EXPECT_EQ(summary.measurements, 2);

  EXPECT_EQ(Table("spotrebice"),
            (std::vector<Row>{{"integer:1",          "text:Vrtačka", "text:PSB 500", "text:Bosch", "text:E200-1",
                               "text:8590001",       "text:INV-7",   "text:SN123",   "text:A",     "text:101",
                               "text:Jan Novák",     "integer:2019", "integer:230",  "real:2.5",   "integer:500",
                               "real:1.5",           "text:A",       "text:II",      "integer:3",  "integer:1",
                               "text:Nářadí v dílně"}}));
  // Expected in the table's column order, Id and Spotrebic_id first. In the second row the
  // measured values left at their defaults become null while IzOdpor stays integer 0: the rule
  // that turns zero into null does not cover that column.
  EXPECT_EQ(
      Table("mereni"),
      (std::vector<Row>{
          {"integer:1", "integer:1", "integer:0", "integer:1", "text:bez závad", "integer:150", "real:0.12", "real:0.3",
           "real:0.25", "real:0.75", "text:2024-03-05", "text:2026-03-05", "integer:0", "text:chod v pořádku",
           "text:Petr Dvořák, 123/2020", "text:Ohmira 2051, RX-9, KL-2024", "null", "integer:1"},
          {"integer:2", "integer:1", "integer:0", "integer:0", "null", "integer:0", "null", "null", "null", "null",
           "text:2025-01-02", "null", "integer:0", "null", "text:, ", "text:, , ", "null", "integer:0"}}));
  EXPECT_EQ(Count("nastaveni"), 12u);
  ExpectTargetReleased();
  EXPECT_TRUE(window.saveEnabled);
  EXPECT_FALSE(window.visible);
  EXPECT_EQ(window.status, "");
}

// Ids 50, 20, 3 and 9 become 1 to 4 by stored order, not by size, and the other customer's
// appliance, stored between them, takes no number.
TEST_F(ExportRunTest, NumbersAppliancesByPositionAndKeepsMeasurementOrder) {
  SourceBuilder s;
  const auto c1 = s.AddCustomer("Jedna");
  const auto c2 = s.AddCustomer("Dva");
  s.AddAppliance(c1, {{"Id", Cell::integer(50)}, {"Nazev", Cell::text("A")}});
  s.AddAppliance(c2, {{"Id", Cell::integer(7)}, {"Nazev", Cell::text("X")}});
  s.AddAppliance(c1, {{"Id", Cell::integer(20)}, {"Nazev", Cell::text("B")}});
  s.AddAppliance(c1, {{"Id", Cell::integer(3)}, {"Nazev", Cell::text("C bez měření")}});
  s.AddAppliance(c1, {{"Id", Cell::integer(9)}, {"Nazev", Cell::text("D")}});
  const auto m = [&](std::int64_t appliance, const char* label, Cell date) {
    s.AddMeasurement(appliance, {{"PznKProhlidce", Cell::text(label)}, {"DatumRevize", date}});
  };
  // Stored across appliances and out of date order, so the expected order can only come from
  // sorting: by appliance position, then by DatumRevize with a missing date first. The three of A
  // come out as null, 2021, 2023. X1 stays out with the other customer's appliance, which leaves 5
  // of the 6.
  m(9, "D1", Cell::date(Day(2024, 1, 1)));
  m(50, "A3", Cell::date(Day(2023, 5, 1)));
  m(50, "A1", Cell::null());
  m(20, "B1", Cell::date(Day(2022, 1, 1)));
  m(50, "A2", Cell::date(Day(2021, 1, 1)));
  m(7, "X1", Cell::date(Day(2020, 1, 1)));
  connect(s);

  const ExportSummary summary = Export(std::to_string(c1));
  EXPECT_EQ(summary.appliances, 4);
  EXPECT_EQ(summary.measurements, 5);
  EXPECT_EQ(ReadRows(target, "SELECT Id, Nazev FROM spotrebice ORDER BY Id"),
            (std::vector<Row>{{"integer:1", "text:A"},
                              {"integer:2", "text:B"},
                              {"integer:3", "text:C bez měření"},
                              {"integer:4", "text:D"}}));
  // Measurements are numbered through the whole file, not per appliance. The appliance without
  // measurements still uses up position 3, so D1 points to 4 while its own Id is 5.
  EXPECT_EQ(ReadRows(target, "SELECT Id, Spotrebic_id, PznKProhlidce FROM mereni ORDER BY Id"),
            (std::vector<Row>{{"integer:1", "integer:1", "text:A1"},
                              {"integer:2", "integer:1", "text:A2"},
                              {"integer:3", "integer:1", "text:A3"},
                              {"integer:4", "integer:2", "text:B1"},
                              {"integer:5", "integer:4", "text:D1"}}));
}

// One way the source can spell or type the column that takes an appliance out of service, with the
// names expected in the target in read-back form, such as "text:A".
struct ActiveCase {
  const char* name;
  std::string column;  // empty: the source has no such column
  ColType type;
  Cell removed;  // the value that marks appliance B removed from service
  std::vector<std::string> exported;
};
void PrintTo(const ActiveCase& c, std::ostream* os) { *os << c.name; }

class ActiveApplianceTest : public ExportRunTest, public ::testing::WithParamInterface<ActiveCase> {};

TEST_P(ActiveApplianceTest, ExportsOnlyAppliancesInServiceWhenTheColumnExists) {
  const ActiveCase& k = GetParam();
  // Built without the column, so that the one added next, in the case's own spelling and type, is
  // the only one of its kind.
  SourceBuilder s(false);
  // The null default leaves A and C in service; only B gets a value below.
  if (!k.column.empty()) s.SetColumn("Spotrebic", {k.column, k.type, 50}, Cell::null());
  const auto c = s.AddCustomer("Firma");
  const auto a = s.AddAppliance(c, {{"Nazev", Cell::text("A")}});
  Values removed{{"Nazev", Cell::text("B")}};
  if (!k.column.empty()) removed[k.column] = k.removed;
  const auto b = s.AddAppliance(c, removed);
  const auto d = s.AddAppliance(c, {{"Nazev", Cell::text("C")}});
  for (auto id : {a, b, d}) s.AddMeasurement(id, {{"PznKProhlidce", Cell::text("m" + std::to_string(id))}});
  connect(s);

  Export(std::to_string(c));
  std::vector<std::string> names;
  for (const Row& r : ReadRows(target, "SELECT Nazev FROM spotrebice ORDER BY Id")) names.push_back(r[0]);
  EXPECT_EQ(names, k.exported);
  // Measurements follow their appliances, renumbered; none of a removed appliance.
  std::vector<Row> expected;
  for (std::size_t i = 0; i < k.exported.size(); ++i) {
    // The builder numbers the three appliances 1, 2 and 3, so their labels are m1, m2 and m3. With
    // A and C exported the rows are (1, m1) and (2, m3): a new number beside the old label shows
    // that the measurement moved with its appliance.
    const std::string label = k.exported[i] == "text:A" ? "m1" : k.exported[i] == "text:B" ? "m2" : "m3";
    expected.push_back({"integer:" + std::to_string(i + 1), "text:" + label});
  }
  EXPECT_EQ(ReadRows(target, "SELECT Spotrebic_id, PznKProhlidce FROM mereni ORDER BY Id"), expected);
}

// The column is found whatever the case of its letters, and a value in it marks removal whatever
// the column's type: the text column takes B out just as the date columns do. Without the column
// the three appliances are all exported.
INSTANTIATE_TEST_SUITE_P(
    Spellings, ActiveApplianceTest,
    ::testing::Values(ActiveCase{"Exact", "DatumVyrazeni", ColType::DateTime, Cell::date(46000), {"text:A", "text:C"}},
                      ActiveCase{
                          "Capitals", "DATUMVYRAZENI", ColType::DateTime, Cell::date(46000), {"text:A", "text:C"}},
                      ActiveCase{"Lower", "datumvyrazeni", ColType::DateTime, Cell::date(46000), {"text:A", "text:C"}},
                      ActiveCase{"TextColumn", "DatumVyrazeni", ColType::Text, Cell::text(""), {"text:A", "text:C"}},
                      ActiveCase{"NoColumn", "", ColType::DateTime, Cell::null(), {"text:A", "text:B", "text:C"}}),
    [](const auto& info) { return std::string(info.param.name); });

// `values` overrides the builder's defaults for one measurement; an operand left out counts as
// zero.
struct ZeroCase {
  const char* name;
  Values values;
  Row expected;  // OdporOchrVodice, DotykProud, RozdilProud, NahradUnikProud
};
void PrintTo(const ZeroCase& c, std::ostream* os) { *os << c.name; }

class NullWhenZeroTest : public ExportRunTest, public ::testing::WithParamInterface<ZeroCase> {};

// OdporOchrVodice is taken from one source column; the other three are sums of two columns each.
// The check for zero looks at the result, not at the operands, so one zero operand does not blank
// a value and two opposite ones do.
TEST_P(NullWhenZeroTest, WritesTheFourMeasuredValues) {
  SourceBuilder s;
  // Currency counts in ten-thousandths, so the 12500 of the NonZero case reads back as 1.25.
  s.SetColumn("Mereni", {"OdporOchrVodice", ColType::Currency}, Cell::currency(0));
  const auto c = s.AddCustomer("Firma");
  s.AddMeasurement(s.AddAppliance(c), GetParam().values);
  connect(s);
  Export(std::to_string(c));
  EXPECT_EQ(ReadRows(target, "SELECT OdporOchrVodice, DotykProud, RozdilProud, NahradUnikProud FROM mereni"),
            std::vector<Row>{GetParam().expected});
}

// -0.25 + 0.25 gives zero and so null, and negative zero counts as zero too. 0 + -3.5 stays -3.5,
// and 1e-20 is kept, so the comparison is with exact zero and allows no tolerance. A missing
// operand makes the whole sum null: null + 5 is null, not 5.
INSTANTIATE_TEST_SUITE_P(Values, NullWhenZeroTest,
                         ::testing::Values(ZeroCase{"AllZero", {}, {"null", "null", "null", "null"}},
                                           ZeroCase{"SumsToZero",
                                                    {{"RozdilProud", Cell::real(-0.25)},
                                                     {"DotykRozdilProud", Cell::real(0.25)},
                                                     {"ProudOchrVodicem", Cell::real(-0.0)}},
                                                    {"null", "null", "null", "null"}},
                                           ZeroCase{"NonZero",
                                                    {{"OdporOchrVodice", Cell::currency(12500)},
                                                     {"ProudOchrVodicem", Cell::real(0.1)},
                                                     {"DotykProud", Cell::real(0.2)},
                                                     {"DotykRozdilProud", Cell::real(-3.5)},
                                                     {"NahradUnikProudTrII", Cell::real(1e-20)}},
                                                    {"real:1.25", "real:0.3", "real:-3.5", "real:1.0e-20"}},
                                           ZeroCase{"OperandMissing",
                                                    {{"ProudOchrVodicem", Cell::null()},
                                                     {"DotykProud", Cell::real(5)},
                                                     {"RozdilProud", Cell::real(1)},
                                                     {"DotykRozdilProud", Cell::null()},
                                                     {"NahradUnikProudTrI", Cell::null()},
                                                     {"OdporOchrVodice", Cell::null()}},
                                                    {"null", "null", "null", "null"}}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(ExportRunTest, WritesTheTwoCountersPlusOneAndKeepsNull) {
  struct Case {
    Cell typ, sestava;
    const char* typWritten;
    const char* sestavaWritten;
  };
  // -1 becomes 0 and stays an integer, since these counters have no rule that turns zero into
  // null. The last case holds the ends of the 32-bit range: 2147483647 + 1 must come out as
  // 2147483648, so the sum needs a type wider than 32 bits. The lowest value is spelled
  // -2147483647 - 1 because the literal 2147483648 does not fit an int.
  const std::vector<Case> cases = {
      {Cell::integer(0), Cell::integer(2), "integer:1", "integer:3"},
      {Cell::null(), Cell::integer(0), "null", "integer:1"},
      {Cell::integer(-1), Cell::null(), "integer:0", "null"},
      {Cell::integer(2147483647), Cell::integer(-2147483647 - 1), "integer:2147483648", "integer:-2147483647"},
  };
  SourceBuilder s;
  // Long columns, because a 16-bit Integer column could not hold the extremes of the last case.
  s.SetColumn("Spotrebic", {"TypNepripevSpotreb", ColType::Long}, Cell::null());
  s.SetColumn("Spotrebic", {"Sestava", ColType::Long}, Cell::null());
  const auto c = s.AddCustomer("Firma");
  for (const Case& k : cases) s.AddAppliance(c, {{"TypNepripevSpotreb", k.typ}, {"Sestava", k.sestava}});
  connect(s);
  Export(std::to_string(c));
  const auto rows = ReadRows(target, "SELECT TypNepripevSpotreb, Sestava FROM spotrebice ORDER BY Id");
  // Checked before the loop indexes the rows. Appliances are numbered in the order they were
  // added, so row i belongs to case i.
  ASSERT_EQ(rows.size(), cases.size());
  for (std::size_t i = 0; i < cases.size(); ++i) {
    EXPECT_EQ(rows[i], (Row{cases[i].typWritten, cases[i].sestavaWritten})) << "case " << i;
  }
}

// The settings as the target should hold them, with Ids 1 to 12 in the order of the keys. `values`
// must hold twelve texts in that same order, since the loop reads twelve whatever its length.
std::vector<Row> SettingsRows(const std::vector<std::string>& values) {
  const char* keys[] = {"Verze", "Nazev", "UliceCislo", "Mesto", "PSC",       "Stat",
                        "ICO",   "Osoba", "Tel",        "Email", "Poznamka1", "Poznamka2"};
  std::vector<Row> rows;
  for (std::size_t i = 0; i < 12; ++i)
    rows.push_back({"integer:" + std::to_string(i + 1), std::string("text:") + keys[i], "text:" + values[i]});
  return rows;
}

TEST_F(ExportRunTest, WritesTheTwelveSettingsRows) {
  std::string firma;
  for (int i = 0; i < 10; ++i) firma += "Ř";
  for (int i = 0; i < 50; ++i) firma += "a";  // 60 characters
  SourceBuilder s;
  // Another customer stands first in the table, so a query that took just the first row would give
  // Brno instead of Praha.
  s.AddCustomer("Jiná", {{"Mesto", Cell::text("Brno")}});
  const auto c = s.AddCustomer(firma, {{"Ulice", Cell::text("Dlouhá 5")},
                                       {"Mesto", Cell::text("Praha")},
                                       {"PSC", Cell::text("110 00")},
                                       {"IC", Cell::text("12345678")},
                                       {"Osoba", Cell::text("Jan Novák")},
                                       {"Email", Cell::text("jan@example.cz")},
                                       {"Poznamka1", Cell::text("první")},
                                       {"Poznamka2", Cell::text("druhá")}});
  connect(s);
  Export(std::to_string(c));
  // Ř takes two bytes in UTF-8, so ten of them and forty a's are 60 bytes but 50 characters. That
  // is the name of 60 characters cut to its first 50.
  const std::string cut = firma.substr(0, 10 * 2 + 40);
  // Some source columns go under other keys, Ulice as UliceCislo and IC as ICO. Stat does not come
  // from the customer's row: the same text is written for a customer without one. Tel is not set
  // here and is written as an empty text, not as null.
  EXPECT_EQ(Table("nastaveni"), SettingsRows({exporter::kVersion, cut, "Dlouhá 5", "Praha", "110 00", "Česká republika",
                                              "12345678", "Jan Novák", "", "jan@example.cz", "první", "druhá"}));
  // The cast to BLOB makes length count bytes instead of characters, 60 here, which shows that the
  // limit of 50 is one of characters. Both sides are strings, so they compare letter by letter,
  // which agrees with the numbers as long as both have two digits.
  EXPECT_GT(ReadRows(target, "SELECT length(CAST(Hodnota AS BLOB)) FROM nastaveni WHERE Klic = 'Nazev'")[0][0],
            "integer:50");
}

TEST_F(ExportRunTest, CustomerWithoutRowGetsEmptySettings) {
  SourceBuilder s;
  s.AddCustomer("Firma", {{"Mesto", Cell::text("Brno")}});
  connect(s);
  // No customer has this Id. The run completes all the same, with no appliances and with only the
  // settings that do not depend on the customer's row.
  Export("99");
  EXPECT_EQ(Count("spotrebice"), 0u);
  EXPECT_EQ(Table("nastaveni"),
            SettingsRows({exporter::kVersion, "", "", "", "", "Česká republika", "", "", "", "", "", ""}));
}

// Calls writeSetting without a run, so the test has to make the table itself.
TEST_F(ExportRunTest, WriteSettingCutsTheValueAndKeepsTheKey) {
  SqliteDatabase db(target);
  // SQLite does not enforce the lengths in VARCHAR(20) and VARCHAR(50). The key of 60 characters
  // is therefore stored whole, and the cut of the value to 50 is writeSetting's own work.
  db.execute(
      "CREATE TABLE nastaveni (Id INTEGER PRIMARY KEY AUTOINCREMENT NOT NULL, "
      "Klic VARCHAR(20) NOT NULL UNIQUE, Hodnota VARCHAR(50) NULL)");
  const std::string longKey(60, 'K');
  // 51 characters of two bytes each: a cut at 50 bytes would leave 25 of them, a cut at 50
  // characters leaves 50.
  std::string value;
  for (int i = 0; i < 51; ++i) value += "ž";
  exporter::writeSetting(db, longKey, value);
  exporter::writeSetting(db, "Prazdny", "");
  // The quote must arrive as one quote and the rest as plain text; had it run as SQL, the table
  // read below would be gone.
  exporter::writeSetting(db, "Citace", "it's '); DROP TABLE nastaveni; --");
  std::string fifty;
  for (int i = 0; i < 50; ++i) fifty += "ž";
  EXPECT_EQ(ReadRows(target, "SELECT Klic, Hodnota FROM nastaveni ORDER BY Id"),
            (std::vector<Row>{{"text:" + longKey, "text:" + fifty},
                              {"text:Prazdny", "text:"},
                              {"text:Citace", "text:it's '); DROP TABLE nastaveni; --"}}));
}

TEST_F(ExportRunTest, HostileTextsAreStoredExactlyAsText) {
  // The last text is given its length because a const char* would end at the first zero byte. Its
  // 16 bytes count ř as two and hold one zero byte in the middle and one at the very end.
  const std::vector<std::string> hostile = {"O'Neil",
                                            "'); DROP TABLE spotrebice; --",
                                            "''",
                                            "NULL",
                                            "\"dvojité\" uvozovky",
                                            "zpětné \\ lomítko",
                                            "%s %d %n",
                                            "Příliš žluťoučký kůň",
                                            "emoji 😀 mimo BMP",
                                            "řádek\r\nnový\ttab",
                                            "'||(SELECT 1)||'",
                                            "1, 2); INSERT INTO nastaveni VALUES(99, 'x', 'y'); --",
                                            "x'",
                                            std::string("nula \0 uvnitř'\0", 16)};
  // In the target the first ten of these columns come right after Id and Poznamka comes last; the
  // expected rows below rely on that.
  const char* textColumns[] = {"Nazev",        "Typ",    "Vyrobce",  "KodRFID",       "CarovyKod", "InventarniCislo",
                               "VyrobniCislo", "Budova", "Mistnost", "HmotnaOdpoved", "Poznamka"};
  SourceBuilder s;
  // Number columns of the wrong type: text without blanks or commas comes through unchanged.
  for (const char* column : {"RokVyroby", "JmenNapeti", "JmenProud", "JmenPrikon", "DelkaSitPrivodu"})
    s.SetColumn("Spotrebic", {column, ColType::Text}, Cell::null());
  // Given a length of 255 so that the longer texts fit; the default columns are filled with one or
  // two letters elsewhere.
  s.SetColumn("Spotrebic", {"SkupPouz", ColType::Text, 255}, Cell::null());
  s.SetColumn("Spotrebic", {"TridaOchrany", ColType::Text, 255}, Cell::null());
  s.SetColumn("Mereni", {"OdporOchrVodice", ColType::Text}, Cell::null());
  const auto c = s.AddCustomer("a'); DROP TABLE nastaveni; --", {{"Tel", Cell::text("'")}});
  // Assigned by index to RokVyroby, JmenNapeti, JmenProud, JmenPrikon and DelkaSitPrivodu. The
  // empty comments separate words where a blank would otherwise stand. None of the five is a
  // well-formed number, so SQLite keeps them as TEXT whatever the affinity of the target's column.
  const std::vector<std::string> numberFragments = {"1);DROP/**/TABLE/**/spotrebice;--", "230'||'0", "')+('x",
                                                    "0x1F;DELETE/**/FROM/**/mereni", "1e999999'"};
  for (const std::string& h : hostile) {
    Values v;
    for (const char* column : textColumns) v[column] = Cell::text(h);
    v["SkupPouz"] = Cell::text(h);
    v["TridaOchrany"] = Cell::text(h);
    v["RokVyroby"] = Cell::text(numberFragments[0]);
    v["JmenNapeti"] = Cell::text(numberFragments[1]);
    v["JmenProud"] = Cell::text(numberFragments[2]);
    v["JmenPrikon"] = Cell::text(numberFragments[3]);
    v["DelkaSitPrivodu"] = Cell::text(numberFragments[4]);
    // One appliance with one measurement for each text, so row i of either table belongs to
    // hostile[i].
    const auto a = s.AddAppliance(c, v);
    s.AddMeasurement(a, {{"PznKProhlidce", Cell::text(h)}, {"PznZkouskaChodu", Cell::text(h)}});
  }
  s.add("RevTechnik", {{"Id", Cell::integer(1)}, {"Osoba", Cell::text("x', 'y")}, {"Osvedceni", Cell::text("');--")}});
  connect(s);
  Export(std::to_string(c));

  // A DROP TABLE carried out from one of the texts would lower this count of 3.
  EXPECT_EQ(ReadRows(target,
                     "SELECT count(*) FROM sqlite_master WHERE type = 'table' AND name IN "
                     "('spotrebice', 'mereni', 'nastaveni')"),
            std::vector<Row>{{"integer:3"}});
  const auto appliances = Table("spotrebice");
  const auto measurements = Table("mereni");
  ASSERT_EQ(appliances.size(), hostile.size());
  ASSERT_EQ(measurements.size(), hostile.size());
  for (std::size_t i = 0; i < hostile.size(); ++i) {
    const std::string text = "text:" + hostile[i];
    Row expected = {"integer:" + std::to_string(i + 1)};
    for (int k = 0; k < 10; ++k) expected.push_back(text);
    for (const std::string& f : numberFragments) expected.push_back("text:" + f);
    // The end of the row: SkupPouz and TridaOchrany hold the text, the two counters are null
    // because no appliance here sets them, and Poznamka holds the text again.
    expected.insert(expected.end(), {text, text, "null", "null", text});
    EXPECT_EQ(appliances[i], expected) << hostile[i];
    // Counted from 0, column 4 is PznKProhlidce and column 13 is PznZkouskaChodu.
    EXPECT_EQ(measurements[i][4], text);
    EXPECT_EQ(measurements[i][13], text);
  }
  EXPECT_EQ(ReadRows(target, "SELECT Hodnota FROM nastaveni WHERE Klic IN ('Nazev', 'Tel') ORDER BY Id"),
            (std::vector<Row>{{"text:a'); DROP TABLE nastaveni; --"}, {"text:'"}}));
  EXPECT_EQ(Count("nastaveni"), 12u);
}

// Describes a source by the number of measurements of each appliance, in stored order, and the
// result by the window's whole log from the first report to the end state.
struct ProgressCase {
  const char* name;
  std::vector<int> measurementsPerAppliance;
  std::vector<std::string> log;
};
void PrintTo(const ProgressCase& c, std::ostream* os) { *os << c.name; }

class ProgressTest : public ExportRunTest, public ::testing::WithParamInterface<ProgressCase> {};

TEST_P(ProgressTest, ReportsPhasesAndPositionsExactly) {
  SourceBuilder s;
  const auto c = s.AddCustomer("Firma");
  for (int n : GetParam().measurementsPerAppliance) {
    const auto a = s.AddAppliance(c);
    for (int i = 0; i < n; ++i) s.AddMeasurement(a);
  }
  connect(s);
  // At the completion box the target is already closed and the status still names the last phase.
  std::string statusAtInfo;
  bool closedAtInfo = false;
  // Both values are taken inside completed, before it clears the status. After the run it would be
  // too late to tell whether the target was closed before the completion box or behind it.
  window.onInformace = [&] {
    statusAtInfo = window.status;
    closedAtInfo = !IsOpenByThisProcess(target);
  };
  Export(std::to_string(c));
  EXPECT_EQ(window.log, GetParam().log);
  EXPECT_EQ(statusAtInfo, kStatusMereni);
  EXPECT_TRUE(closedAtInfo);
}

const std::string kS = std::string("status:") + kStatusSpotrebice;
const std::string kM = std::string("status:") + kStatusMereni;
const std::string kInfo = "info:Konverze je dokončena.";

// The two phases count differently. Appliances go from 1 up to their number: three give max:3 and
// the steps 1, 2, 3. Measurements are counted per appliance from 0: three give max:2 and the steps
// 0, 1, 2, so the first step repeats the opening position. An appliance without measurements still
// takes its step, and with no appliances the maximum is 0, not -1.
INSTANTIATE_TEST_SUITE_P(
    Appliances, ProgressTest,
    ::testing::Values(ProgressCase{"None",
                                   {},
                                   {"save:0", "status:", "pos:0", "visible:1", kS, "max:0", "pos:0", kM, "max:0",
                                    "pos:0", kInfo, "save:1", "status:", "visible:0"}},
                      ProgressCase{"One",
                                   {2},
                                   {"save:0", "status:", "pos:0", "visible:1", kS, "max:1", "pos:0", "pos:1", "pump",
                                    kM, "max:0", "pos:0", "pos:0", "pump", kInfo, "save:1", "status:", "visible:0"}},
                      ProgressCase{
                          "Three", {2, 0, 1}, {"save:0", "status:", "pos:0",  "visible:1", kS,         "max:3", "pos:0",
                                               "pos:1",  "pump",    "pos:2",  "pump",      "pos:3",    "pump",  kM,
                                               "max:2",  "pos:0",   "pos:0",  "pump",      "pos:1",    "pump",  "pos:2",
                                               "pump",   kInfo,     "save:1", "status:",   "visible:0"}}),
    [](const auto& info) { return std::string(info.param.name); });

// Failures inside the run: what the error says, that no file is left, and the window's state.
struct FailureCase {
  const char* name;
  // Changes a source that already holds two appliances and three measurements.
  std::function<void(SourceBuilder&)> spoil;
  std::string message;  // the whole message, or its start when startsWith
  bool startsWith;
  // The status left in the window, which tells the phase the run had reached when it stopped.
  const char* status;
  // Runs after each step's report with the open target; may be empty.
  std::function<void(SqliteDatabase&, const RecordingWindow&)> duringRun = nullptr;
};
void PrintTo(const FailureCase& c, std::ostream* os) { *os << c.name; }

// The status test limits this to the appliance phase, so the trigger is in place before the first
// measurement is inserted. It is called after each step, hence IF NOT EXISTS. RAISE(ABORT) makes
// SQLite refuse the INSERT with error 19 and the given text. Appliance 1 is let through, so the
// failure comes when some measurements are already written.
void FailSecondAppliancesMeasurements(SqliteDatabase& target, const RecordingWindow& w) {
  if (w.status == kStatusSpotrebice)
    target.execute(
        "CREATE TRIGGER IF NOT EXISTS plny_disk BEFORE INSERT ON mereni WHEN NEW.Spotrebic_id >= 2 "
        "BEGIN SELECT RAISE(ABORT, 'disk full'); END");
}

// Ends the message of a failed run that had no file to replace. A run that leaves an older file in
// place ends with a different sentence.
const std::string kNotCreated = "\r\nExport nebyl dokončen. Cílový soubor nebyl vytvořen.";

class ExportFailureTest : public ExportRunTest, public ::testing::WithParamInterface<FailureCase> {};

// The base source has two appliances, the first with two measurements and the second with one. The
// case spoils the source, the running target, or both; afterwards the same checks hold for each:
// no file, nothing held open, and a window left as it was during the run.
TEST_P(ExportFailureTest, LeavesNoFileAndReleasesTheTarget) {
  const FailureCase& k = GetParam();
  SourceBuilder s;
  const auto c = s.AddCustomer("Firma");
  const auto a = s.AddAppliance(c);
  const auto b = s.AddAppliance(c);
  s.AddMeasurement(a, {{"DatumRevize", Cell::date(Day(2020, 1, 1))}});
  s.AddMeasurement(a, {{"DatumRevize", Cell::date(Day(2021, 1, 1))}});
  s.AddMeasurement(b, {{"DatumRevize", Cell::date(Day(2022, 1, 1))}});
  // Comes last, so a case can refer to customer 1 and appliances 1 and 2 as rows that are there.
  k.spoil(s);
  connect(s);
  // The hook dereferences window.database, so it relies on the run calling targetOpened before it
  // reports its first step.
  if (k.duringRun) window.afterStep = [&] { k.duringRun(*window.database, window); };

  const std::string message = ExportFailing(std::to_string(c));
  if (k.startsWith) {
    // These cases leave the middle of the message open but still fix both its ends.
    EXPECT_EQ(message.substr(0, k.message.size()), k.message) << message;
    EXPECT_TRUE(message.ends_with(kNotCreated)) << message;
  } else {
    EXPECT_EQ(message, k.message + kNotCreated);
  }
  ExpectTargetReleased();
  EXPECT_FALSE(fs::exists(target));
  // completed has not been called for this run, so nothing undid the Starting report: saving is
  // still disabled and the progress is still visible.
  EXPECT_FALSE(window.saveEnabled);
  EXPECT_TRUE(window.visible);
  EXPECT_EQ(window.status, k.status);
  EXPECT_EQ(std::count(window.log.begin(), window.log.end(), kInfo), 0);

  // The next save writes the file.
  SourceBuilder fine;
  const auto customer = fine.AddCustomer("Firma");
  fine.AddMeasurement(fine.AddAppliance(customer));
  // The connection is still open on the spoiled source and is closed before the next one is
  // connected. Target name and window stay the same, so a leftover of the failed run would get in
  // the way of this one.
  connection.close();
  connect(fine);
  window.afterStep = nullptr;
  Export(std::to_string(customer));
  EXPECT_EQ(Count("spotrebice"), 1u);
  EXPECT_EQ(Count("nastaveni"), 12u);
}

// A bad appliance column stops the run in the first phase and a bad measurement column in the
// second. The settings are read after both, so a customer row without Tel fails while the status
// still names the measurements.
INSTANTIATE_TEST_SUITE_P(
    Cases, ExportFailureTest,
    ::testing::Values(
        FailureCase{"MissingKodRFID", [](SourceBuilder& s) { s.DropColumn("Spotrebic", "KodRFID"); },
                    "Sloupec KodRFID v tabulce Spotrebic chybí. Otevřete databázi, ve které tento sloupec je.", false,
                    kStatusSpotrebice},
        FailureCase{"ProhlidkaAsNumber",
                    [](SourceBuilder& s) {
                      // The value 1 could pass for a yes; it is the column's type that the run
                      // refuses.
                      s.SetColumn("Mereni", {"Prohlidka", ColType::Integer}, Cell::integer(1));
                    },
                    "Sloupec Prohlidka v dotazu na měření (tabulky Mereni, RevTechnik a MerPristroj) nelze číst "
                    "jako ano/ne. Změňte v Accessu jeho typ na Ano/Ne.",
                    false, kStatusMereni},
        FailureCase{"CounterAsText",
                    [](SourceBuilder& s) {
                      // In the same way the text "1" does not count as a whole number, though it
                      // looks like one.
                      s.SetColumn("Spotrebic", {"Sestava", ColType::Text}, Cell::text("1"));
                    },
                    "Sloupec Sestava v tabulce Spotrebic nelze číst jako celé číslo. Změňte v Accessu jeho typ na "
                    "číslo.",
                    false, kStatusSpotrebice},
        FailureCase{"MeasuredValueNotANumber",
                    [](SourceBuilder& s) {
                      // A text column may hold numbers with a decimal comma: "0,5" does not stop
                      // the run, and the error quotes 'abc'.
                      s.SetColumn("Mereni", {"OdporOchrVodice", ColType::Text}, Cell::text("0,5"));
                      s.add("Mereni", {{"Spotrebic_id", Cell::integer(2)},
                                       {"DatumRevize", Cell::date(Day(2023, 1, 1))},
                                       {"OdporOchrVodice", Cell::text("abc")}});
                    },
                    "'abc'", true, kStatusMereni},
        FailureCase{"InsertFailsMidMeasurements", [](SourceBuilder&) {},
                    "Error executing SQL statement.\r\nError [19]: Abort due to contraint violation.\r\n\""
                    "INSERT INTO mereni (Spotrebic_id, Revize_Zkouska, Prohlidka, PznKProhlidce, IzOdpor, "
                    "OdporOchrVodice, DotykProud, RozdilProud, NahradUnikProud, Datum, DatumPristi, ZkouskaChodu, "
                    "PznZkouskaChodu, RevTechnik, MerPristroj, MerPristroj2, CelkoveHodnoceni)  VALUES(2, 0, 0, "
                    "NULL, 0, NULL, NULL, NULL, NULL, '2022-01-01', NULL, 0, NULL, ', ', ', , ', NULL, 0);\""
                    ": disk full",
                    false, kStatusMereni,
                    // Every INSERT of the second appliance's measurements fails: a trigger made
                    // while the appliances are written, before any measurement is.
                    FailSecondAppliancesMeasurements},
        // The rows are written while the next appliance is read: a failed INSERT is still the
        // failure reported, even when reading the next appliance fails too.
        FailureCase{"InsertFailsThenABadValue",
                    [](SourceBuilder& s) {
                      s.SetColumn("Mereni", {"OdporOchrVodice", ColType::Text}, Cell::text("0,5"));
                      // Adds a third appliance for customer 1 whose measurement holds a value that
                      // cannot be read. The trigger refuses the measurement of appliance 2, which
                      // comes earlier, so the INSERT's error has to win over 'abc' even if the
                      // reading has already reached it.
                      s.add("Mereni", {{"Spotrebic_id", Cell::integer(s.AddAppliance(1))},
                                       {"DatumRevize", Cell::date(Day(2023, 1, 1))},
                                       {"OdporOchrVodice", Cell::text("abc")}});
                    },
                    "Error executing SQL statement.\r\nError [19]: Abort due to contraint violation.\r\n\""
                    "INSERT INTO mereni (",
                    true, kStatusMereni, FailSecondAppliancesMeasurements},
        FailureCase{"CustomerRowLacksTel", [](SourceBuilder& s) { s.DropColumn("Zakaznik", "Tel"); },
                    "Sloupec Tel v tabulce Zakaznik chybí. Otevřete databázi, ve které tento sloupec je.", false,
                    kStatusMereni}),
    [](const auto& info) { return std::string(info.param.name); });

// The rows are written a batch behind the reading. When an INSERT fails, the window has seen
// exactly the appliances written before it, as if every row were written before the next is
// read: within one batch and across many.
TEST_F(ExportRunTest, FailedInsertEndsTheProgressAtTheLastWrittenAppliance) {
  struct Case {
    int appliances, failingAt;  // the new Id of the appliance whose measurement cannot be written
  };
  for (const Case& k : {Case{5, 4}, Case{4500, 4000}}) {
    SCOPED_TRACE(k.appliances);
    SourceBuilder s;
    const auto c = s.AddCustomer("Firma");
    // One measurement per appliance and a trigger for a single Id, so the steps finished before
    // the failure equal the rows written before it.
    for (int i = 0; i < k.appliances; ++i) s.AddMeasurement(s.AddAppliance(c));
    // A new window starts with an empty log; otherwise the search below would find the measurement
    // phase of the earlier round.
    window = RecordingWindow();
    target = folder.file("cil" + std::to_string(k.appliances) + ".sqlite");
    connection.close();
    connect(s);
    window.afterStep = [&] {
      // Only in the appliance phase, so that the trigger is there before the first measurement is
      // inserted.
      if (window.status == kStatusSpotrebice)
        window.database->execute(
            "CREATE TRIGGER IF NOT EXISTS plny_disk BEFORE INSERT ON mereni WHEN NEW.Spotrebic_id = " +
            std::to_string(k.failingAt) + " BEGIN SELECT RAISE(ABORT, 'disk full'); END");
    };
    const std::string message = ExportFailing(std::to_string(c));
    window.afterStep = nullptr;
    EXPECT_NE(message.find("disk full"), std::string::npos) << message;
    EXPECT_FALSE(fs::exists(target));

    // The maximum is one less than the number of appliances, and the opening pos:0 has no pump.
    // With 5 appliances and the fourth failing, three were written: under max:4 the steps are 0, 1
    // and 2, each followed by a pump.
    std::vector<std::string> expected = {kM, "max:" + std::to_string(k.appliances - 1), "pos:0"};
    for (int step = 0; step < k.failingAt - 1; ++step) {
      expected.push_back("pos:" + std::to_string(step));
      expected.push_back("pump");
    }
    const auto phase = std::find(window.log.begin(), window.log.end(), kM);
    // Compared up to the end of the log, so a step reported after the failure, or a completion
    // box, would show up as a difference.
    EXPECT_EQ(std::vector<std::string>(phase, window.log.end()), expected);
  }
}

TEST_F(ExportRunTest, MissingTargetFolderCreatesNoFile) {
  SourceBuilder s;
  const auto c = s.AddCustomer("Firma");
  s.AddAppliance(c);
  connect(s);
  // The folder of this path is not there, and the run is expected to fail instead of making it.
  target = folder.file("chybi/cil.sqlite");
  const std::string message = ExportFailing(std::to_string(c));
  EXPECT_EQ(message,
            "Cílový soubor \u201E" + target + "\u201C nelze vytvořit: Soubor nebo složka neexistuje." + kNotCreated);
  EXPECT_FALSE(fs::exists(folder.path() / "chybi"));
  // The log stops after the Starting report: the target file is made before the first phase is
  // announced.
  EXPECT_EQ(window.log, (std::vector<std::string>{"save:0", "status:", "pos:0", "visible:1"}));
}

TEST_F(ExportRunTest, SourceWithoutApplianceTableFailsBeforeAnyFile) {
  SourceBuilder s;
  s.AddCustomer("Firma");
  s.DropTable("Spotrebic");
  connect(s);
  const std::string message = ExportFailing("1");
  // Only the table's name is required of the message, not its wording.
  EXPECT_NE(message.find("Spotrebic"), std::string::npos) << message;
  EXPECT_FALSE(fs::exists(target));
}

// An existing file is replaced only when the user agreed, and only by a finished export: a
// refused or failed run leaves it byte for byte as it was.
TEST_F(ExportRunTest, ExistingTargetIsLeftAsItWasUnlessReplaced) {
  SourceBuilder s;
  const auto c = s.AddCustomer("Firma");
  s.AddMeasurement(s.AddAppliance(c));
  connect(s);
  {
    // The block closes the database, so the bytes read below are final. The old file has a table
    // mereni of its own with a different column, which makes its content easy to tell from an
    // export's.
    SqliteDatabase existing(target);
    existing.execute("CREATE TABLE mereni (x)");
    existing.execute("INSERT INTO mereni VALUES ('stará data')");
  }
#ifndef _WIN32
  ::chmod(target.c_str(), 0640);
#endif
  const std::string before = Bytes(target);
  const std::string unchanged =
      "\r\nExport nebyl dokončen. Původní soubor \u201E" + target + "\u201C zůstal beze změny.";
  window = RecordingWindow();
  // Without the replace flag an existing file stops the run before its first phase, which is why
  // the status is still empty below.
  EXPECT_EQ(ExportFailing(std::to_string(c)), "Cílový soubor \u201E" + target + "\u201C už existuje." + unchanged);
  ExpectTargetReleased();
  EXPECT_EQ(Bytes(target), before);
  EXPECT_FALSE(window.saveEnabled);
  EXPECT_EQ(window.status, "");

  // Agreed, but the run fails among the measurements: the old file is still there, unchanged.
  window.afterStep = [&] {
    if (window.status == kStatusMereni) {
      // Looks at the old file in the middle of the run, while the new rows go into the temporary
      // file.
      EXPECT_EQ(Bytes(target), before);
      // The settings are written after the measurements, so this trigger fails the run late, when
      // the appliance and its measurement are already in the temporary file.
      window.database->execute(
          "CREATE TRIGGER IF NOT EXISTS plny_disk BEFORE INSERT ON nastaveni "
          "BEGIN SELECT RAISE(ABORT, 'disk full'); END");
    }
  };
  const std::string message = ExportFailing(std::to_string(c), true);
  EXPECT_TRUE(message.ends_with(": disk full" + unchanged)) << message;
  window.afterStep = nullptr;
  ExpectTargetReleased();
  EXPECT_EQ(Bytes(target), before);

  Export(std::to_string(c), true);
  // The counts 1, 1 and 12 are those of the export alone: the row of the old mereni has not been
  // carried over.
  EXPECT_EQ(Count("spotrebice"), 1u);
  EXPECT_EQ(Count("mereni"), 1u);
  EXPECT_EQ(Count("nastaveni"), 12u);
#ifdef _WIN32
  // Windows has no permission bits: a new file takes its folder's access rights; the published
  // file is an ordinary one, no longer hidden as the temporary was.
  const DWORD attributes = GetFileAttributesW(testsupport::pathOf(target).c_str());
  // The failure value has every bit set and would pass for a hidden, read-only file in the next
  // check.
  ASSERT_NE(attributes, INVALID_FILE_ATTRIBUTES);
  EXPECT_EQ(attributes & (FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_READONLY), 0u);
#else
  // The file replaced gave its permissions; a new file gets those of any new file.
  struct stat st {};
  ASSERT_EQ(::stat(target.c_str(), &st), 0);
  // 07777 keeps the permission bits and drops the file type, which st_mode also carries.
  EXPECT_EQ(st.st_mode & 07777, 0640u);
  const std::string fresh = folder.file("novy.sqlite");
  // umask can only be read by setting it, so it is set and put back at once. A mask of 022, for
  // example, turns 0666 into 0644.
  const mode_t mask = ::umask(022);
  ::umask(mask);
  target = fresh;
  Export(std::to_string(c));
  ASSERT_EQ(::stat(fresh.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0666u & ~mask);
#endif
}

// The file under the target's name appears only when it is finished: during the run the name
// is free (or holds the old file), and the file published is an ordinary rollback-journal
// database, not the temporary file's journal-less state.
TEST_F(ExportRunTest, TargetAppearsOnlyWhenFinished) {
  SourceBuilder s;
  const auto c = s.AddCustomer("Firma");
  for (int i = 0; i < 3; ++i) s.AddMeasurement(s.AddAppliance(c));
  connect(s);
  // The target's name is looked up after each step of both phases, and each sighting adds 1, so a
  // single one leaves the sum above 0.
  int seenDuringRun = 0;
  std::set<std::string> temporary;
#ifdef _WIN32
  // A leading dot hides nothing on Windows: the temporary file is hidden by its attribute.
  DWORD temporaryAttributes = INVALID_FILE_ATTRIBUTES;
#endif
  window.afterStep = [&] {
    seenDuringRun += fs::exists(target);
    // Kept from the first step that finds a temporary file, because after the run there is none
    // left to look at.
    if (temporary.empty()) {
      temporary = TemporaryFiles();
#ifdef _WIN32
      if (!temporary.empty())
        temporaryAttributes = GetFileAttributesW(testsupport::pathOf(folder.file(*temporary.begin())).c_str());
#endif
    }
  };
  Export(std::to_string(c));
  EXPECT_EQ(seenDuringRun, 0);
  ASSERT_EQ(temporary.size(), 1u);
  EXPECT_EQ(*temporary.begin(), exporter::TargetFile::temporaryName("cil.sqlite"));
#ifdef _WIN32
  ASSERT_NE(temporaryAttributes, INVALID_FILE_ATTRIBUTES);
  EXPECT_TRUE(temporaryAttributes & FILE_ATTRIBUTE_HIDDEN);
  EXPECT_FALSE(GetFileAttributesW(testsupport::pathOf(target).c_str()) & FILE_ATTRIBUTE_HIDDEN);
#endif
  ExpectTargetReleased();
  // Asked over a new connection. WAL mode is recorded in the file's header and would show here.
  // user_version is stored there as well, and 0 is its value in a new database.
  EXPECT_EQ(ReadRows(target, "PRAGMA journal_mode"), std::vector<Row>{{"text:delete"}});
  EXPECT_EQ(ReadRows(target, "PRAGMA user_version"), std::vector<Row>{{"integer:0"}});
  EXPECT_EQ(Count("mereni"), 3u);
}

// The file is counted before it is published: a row the run did not write (here one that a
// trigger slips in beside each setting) fails the run like any other failure.
TEST_F(ExportRunTest, FileHoldingOtherRowsThanWrittenIsNotPublished) {
  SourceBuilder s;
  const auto c = s.AddCustomer("Firma");
  for (int i = 0; i < 40; ++i) s.AddMeasurement(s.AddAppliance(c));
  connect(s);
  // The measurement steps come before the settings, so the trigger waits for the 12 setting rows
  // and slips in 12 measurements: mereni then holds 52 rows where the run wrote 40. These INSERTs
  // succeed and raise no error, so only a comparison of counts can reveal them.
  window.afterStep = [&] {
    if (window.status == kStatusMereni)
      window.database->execute(
          "CREATE TRIGGER IF NOT EXISTS navic AFTER INSERT ON nastaveni "
          "BEGIN INSERT INTO mereni (Spotrebic_id, Revize_Zkouska) VALUES (1, 0); END");
  };
  EXPECT_EQ(ExportFailing(std::to_string(c)),
            "Kontrola zapsaného souboru selhala: počty řádků nesouhlasí se zapsanými.\r\n"
            "Export nebyl dokončen. Cílový soubor nebyl vytvořen.");
  window.afterStep = nullptr;
  EXPECT_FALSE(fs::exists(target));
  EXPECT_EQ(TemporaryFiles().size(), 0u);
  ExpectTargetReleased();
}

// Writes into `file` in one transaction too large for the cache and ends the process mid-way:
// no rollback, no checkpoint, so the journal or WAL stays as a killed writer leaves it.
[[noreturn]] void WriteAndDie(const std::string& file, const char* mode) {
  // Uses the C library directly, so that no wrapper closes the database on the way out. The return
  // codes are left alone on purpose of the second call for the same file: there CREATE TABLE fails
  // because the table exists, and the large transaction still runs.
  sqlite3* db = nullptr;
  sqlite3_open(file.c_str(), &db);
  sqlite3_exec(db, (std::string("PRAGMA journal_mode=") + mode).c_str(), nullptr, nullptr, nullptr);
  // Outside a transaction each statement commits by itself, so the file is a complete database
  // before the unfinished write begins.
  sqlite3_exec(db, "CREATE TABLE t(x); INSERT INTO t VALUES(1);", nullptr, nullptr, nullptr);
  // The rows are 50 times 9000 random bytes, 450,000 in all. With a cache of one page they cannot
  // wait in memory for the commit, so SQLite has to spill pages to disk and needs the journal or
  // the WAL to do so.
  sqlite3_exec(db,
               "PRAGMA cache_size=1; BEGIN; INSERT INTO t SELECT randomblob(9000) FROM "
               "(WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i+1 FROM n WHERE i<50) SELECT i FROM n);",
               nullptr, nullptr, nullptr);
  // _Exit runs no destructors and no exit handlers, so nothing closes the database and tidies up
  // behind it.
  std::_Exit(0);
}

#ifdef _WIN32
// Windows has no fork: the test program starts itself again as the writer, told what to write
// by this variable, which it looks at before any test runs.
const wchar_t* const kCrashedWriterVariable = L"DRAVELO_TEST_CRASHED_WRITER";

std::string Utf8(const std::wstring& wide) {
  // The first call only measures. Because the length of the input is passed explicitly, the size
  // counts no terminating zero and the string gets exactly the converted bytes.
  const int size =
      WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()), nullptr, 0, nullptr, nullptr);
  std::string text(static_cast<std::size_t>(size), '\0');
  WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()), text.data(), size, nullptr, nullptr);
  return text;
}

// A constant at namespace scope like this one is initialised before the tests start, so the child
// ends inside WriteAndDie and never reaches them. In an ordinary run the variable is not set, the
// length is 0 and the constant is simply false.
[[maybe_unused]] const bool kRunsAsCrashedWriter = [] {
  std::wstring value(32768, L'\0');
  const DWORD length = GetEnvironmentVariableW(kCrashedWriterVariable, value.data(), static_cast<DWORD>(value.size()));
  // A length as large as the buffer or larger means that the value did not fit and the buffer
  // cannot be used.
  if (length == 0 || length >= value.size()) return false;
  value.resize(length);
  // The value has the form "mode|path". The modes contain no bar, so the first one separates the
  // two parts.
  const std::size_t bar = value.find(L'|');
  if (bar == std::wstring::npos) return false;
  WriteAndDie(Utf8(value.substr(bar + 1)), Utf8(value.substr(0, bar)).c_str());
}();

void RunCrashedWriter(const std::string& file, const char* mode) {
  std::wstring program(32768, L'\0');
  // The path of the running program itself, cut to the length that was filled in.
  program.resize(GetModuleFileNameW(nullptr, program.data(), static_cast<DWORD>(program.size())));
  // Widening the mode letter by letter is right because the mode names are ASCII; the path may
  // hold other letters and goes through pathOf.
  const std::wstring value = std::wstring(mode, mode + std::strlen(mode)) + L"|" + testsupport::pathOf(file).wstring();
  ASSERT_TRUE(SetEnvironmentVariableW(kCrashedWriterVariable, value.c_str()));
  // Quoted so that blanks in the path do not split it. CreateProcessW may write into the command
  // line it is given, so it gets a buffer of its own.
  std::wstring commandLine = L"\"" + program + L"\"";
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION process{};
  const BOOL started = CreateProcessW(program.c_str(), commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                                      &startup, &process);
  // The child received its copy of the environment when it was created, so the variable can go at
  // once. Left set, it would turn a later start of this program from here into a writer too.
  SetEnvironmentVariableW(kCrashedWriterVariable, nullptr);
  ASSERT_TRUE(started) << GetLastError();
  // The files are in their final state only when the writer has ended, and the caller copies them
  // right afterwards.
  WaitForSingleObject(process.hProcess, INFINITE);
  CloseHandle(process.hThread);
  CloseHandle(process.hProcess);
}
#endif

// Stale SQLite files at the target's name (a crashed writer's journal, another database's WAL)
// are removed before the new file takes the name: the file reads as a clean export.
TEST_F(ExportRunTest, StaleJournalsAtTheNameDoNotTouchTheNewFile) {
  SourceBuilder s;
  const auto c = s.AddCustomer("Firma");
  s.AddMeasurement(s.AddAppliance(c));
  connect(s);
  const std::string clean = folder.file("cisty.sqlite");
  // An export to a name with nothing stale beside it gives the rows that the later ones are
  // compared with.
  target = clean;
  Export(std::to_string(c));

  // A hot journal and a WAL, made by a writer of another database at this name killed mid-write.
  const auto crashedWriter = [&](const char* mode) {
    // One file per mode, used for both rounds of that mode: the second writer finds the database
    // and the journal of the first and leaves new ones of its own.
    const std::string other = folder.file(std::string("jiny-") + mode + ".sqlite");
#ifdef _WIN32
    RunCrashedWriter(other, mode);
#else
    const pid_t child = ::fork();
    // WriteAndDie does not return, so the child cannot go on and run the rest of the tests a
    // second time.
    if (child == 0) WriteAndDie(other, mode);
    int status = 0;
    ::waitpid(child, &status, 0);
#endif
    return other;
  };
  for (const char* mode : {"delete", "wal"}) {
    for (const bool replace : {false, true}) {
      SCOPED_TRACE(std::string(mode) + (replace ? " replace" : " new"));
      const std::string other = crashedWriter(mode);
      target = folder.file("cil.sqlite");
      // Removes the target of the previous round, so that only the rounds with `replace` have a
      // database at the name.
      fs::remove(target);
      // A writer leaves only the files of its mode, so each one is copied only if it is there;
      // -shm goes with the WAL.
      for (const char* end : {"-journal", "-wal", "-shm"})
        if (fs::exists(other + end)) fs::copy_file(other + end, target + end, fs::copy_options::overwrite_existing);
      // Without a stale file beside the name the round would prove nothing.
      ASSERT_TRUE(fs::exists(target + "-journal") || fs::exists(target + "-wal"));
      // Here the old database lies beside its own journal, the pair that SQLite would recover on
      // opening; in the other rounds the journal has no database.
      if (replace) fs::copy_file(other, target);
      Export(std::to_string(c), replace);
      EXPECT_FALSE(fs::exists(target + "-journal"));
      EXPECT_FALSE(fs::exists(target + "-wal"));
      // SQLite takes a journal or WAL of the matching name as the database's own and could bring
      // foreign pages back from it. Rows equal to those of the first export show that this did not
      // happen.
      for (const char* table : {"spotrebice", "mereni", "nastaveni"})
        EXPECT_EQ(Table(table), readTable(clean, table)) << table;
    }
  }
}

// A program that reads the old file when the new one is ready keeps it: the run fails and the
// old file stays as it was.
TEST_F(ExportRunTest, ReaderOfTheOldFileKeepsIt) {
  SourceBuilder s;
  const auto c = s.AddCustomer("Firma");
  s.AddMeasurement(s.AddAppliance(c));
  s.AddMeasurement(s.AddAppliance(c));
  connect(s);
  Export(std::to_string(c));
  // Read before the reader opens the file: with POSIX locks, closing any descriptor of a file
  // drops the locks the process holds on it, and the reader belongs to this same process.
  const std::string before = Bytes(target);
  sqlite3* reader = nullptr;
  window.afterStep = [&] {
    // Two appliances give two measurement steps. The first one opens the reader, and the pointer
    // keeps the second from opening another.
    if (reader || window.status != kStatusMereni) return;
    ASSERT_EQ(sqlite3_open(target.c_str(), &reader), SQLITE_OK);
    // BEGIN alone takes no lock; the SELECT takes the shared one, and the open transaction holds
    // it until the reader is closed.
    ASSERT_EQ(sqlite3_exec(reader, "BEGIN; SELECT count(*) FROM sqlite_master;", nullptr, nullptr, nullptr), SQLITE_OK);
  };
  const std::string message = ExportFailing(std::to_string(c), true);
  window.afterStep = nullptr;
  EXPECT_EQ(message, "Cílový soubor \u201E" + target +
                         "\u201C právě používá jiný program. Zavřete ho v tom programu, nebo zvolte jiný název."
                         "\r\nExport nebyl dokončen. Původní soubor \u201E" +
                         target + "\u201C zůstal beze změny.");
  // An ASSERT inside the hook leaves only the hook, so the test itself checks that the reader was
  // opened.
  ASSERT_NE(reader, nullptr);
  // Closing ends the reader's transaction and gives up its lock and its descriptor, which has to
  // happen before the check that the target is no longer held.
  sqlite3_close(reader);
  EXPECT_EQ(Bytes(target), before);
  ExpectTargetReleased();
}

// Makes `path` and the folders above it; on Windows in the "\\?\" form, which knows no
// length limit.
void MakeFolders(const std::string& path) {
#ifdef _WIN32
  const std::wstring wide = testsupport::pathOf(longPathForm(path)).wstring();
  // The search starts two places after the drive's colon, behind the root's backslash, because the
  // root itself cannot be made. A path ending in C:\a\b makes C:\a first and C:\a\b next; when no
  // backslash is left, `end` is npos, substr takes the whole path, and the loop stops after that
  // folder.
  for (std::size_t end = wide.find(L'\\', wide.find(L':') + 2);; end = wide.find(L'\\', end + 1)) {
    const std::wstring folder = wide.substr(0, end);
    // CreateDirectoryW makes one level only, hence the loop from the top down; a folder that
    // exists already is no failure.
    ASSERT_TRUE(CreateDirectoryW(folder.c_str(), nullptr) || GetLastError() == ERROR_ALREADY_EXISTS) << GetLastError();
    if (end == std::wstring::npos) break;
  }
#else
  fs::create_directories(path);
#endif
}

// Names in any script, beyond the Basic Multilingual Plane, and paths beyond Windows' old limit of
// 260 characters reach the disk as given: the source read there, the target written and
// replaced, and nothing left beside them (no temporary file, no journal).
TEST_F(ExportRunTest, NamesInAnyScriptAndLongPathsReachTheDisk) {
  // The loop adds folders of about 33 characters, each numbered with the length so far: 6, 43, 81
  // and so on. It stops at 314 bytes, which are 274 characters because each of the eight added
  // names has five two-byte letters. The folder is thus beyond 260 characters even without the
  // temporary folder in front of it.
  std::string deep = "Revize";
  while (deep.size() < 300) deep += "/Složka s dlouhým názvem číslo " + std::to_string(deep.size());
  const struct {
    const char* name;
    std::string folder, file;
  } cases[] = {
      {"Czech and beyond the BMP", "Zákazníci 𝄞 Žluťoučký kůň", "Elektro Novák 😀 ěščřžýůú.sqlite"},
      {"beyond 260 characters", deep, "Cílový soubor " + std::string(40, 'x') + ".sqlite"},
  };
  SourceBuilder s;
  const auto c = s.AddCustomer("Firma");
  s.AddMeasurement(s.AddAppliance(c, {{"Nazev", Cell::text("Vrtačka 🔧")}}));
  // On Windows a long path reaches the disk only in the "\\?\" form, which the checks take too.
  const auto onDisk = [](const std::string& path) { return testsupport::pathOf(longPathForm(path)); };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.name);
    const std::string where = folder.file(k.folder);
    MakeFolders(where);
    const std::string source = inFolder(where, "zdroj 📁.mdb");
    // The builder is given the long form, while the connection and the export get the plain path,
    // so those two have to reach the long name by themselves.
    s.write(longPathForm(source));
    connection.close();
    connection.open(source);
    target = inFolder(where, k.file);
    // The first round creates the target and the second replaces it, so both ways of publishing
    // the file meet these names.
    for (const bool replace : {false, true}) {
      window = RecordingWindow();
      EXPECT_EQ(Export(std::to_string(c), replace).appliances, 1);
      EXPECT_EQ(ReadRows(longPathForm(target), "SELECT Nazev FROM spotrebice"), std::vector<Row>{{"text:Vrtačka 🔧"}});
      EXPECT_FALSE(IsOpenByThisProcess(onDisk(target)));
      EXPECT_EQ(testsupport::folderNames(onDisk(where)), (std::vector<std::string>{k.file, "zdroj 📁.mdb"}));
    }
  }
}

}  // namespace
}  // namespace dravelo::exporttest

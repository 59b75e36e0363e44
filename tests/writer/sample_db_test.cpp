// The sample database: the build's copy next to the binaries and a fresh one
// hold the source schema with the expected row counts.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "AccessWriter.h"
#include "ReadBack.h"

using namespace writertest;

namespace {

void CheckSample(const std::string& path) {
  auto tables = ReadWithLibmdb(path);
  struct Want {
    const char* table;
    std::size_t rows;
    std::vector<std::string> someColumns;
  };
  const std::vector<Want> wants = {
      {"Zakaznik",
       6,
       {"Id", "Firma", "Ulice", "Mesto", "PSC", "IC", "Osoba", "Tel", "Email", "Poznamka1", "Poznamka2"}},
      {"Spotrebic",
       80,
       {"Id", "Zakaznik_id", "DatumVyrazeni", "Nazev", "KodRFID", "RokVyroby", "JmenProud", "TypNepripevSpotreb",
        "Sestava", "Poznamka"}},
      {"Mereni",
       300,
       {"Id", "Spotrebic_id", "Prohlidka", "IzOdporTrIII", "DatumRevize", "TerminPristiRev", "CelkoveHodnoceni",
        "RevTechnik_id", "MerPristroj_id"}},
      {"RevTechnik", 3, {"Id", "Osoba", "Osvedceni"}},
      {"MerPristroj", 3, {"Id", "TypPristroje", "SerioveCislo", "KalList"}},
  };
  ASSERT_EQ(tables.size(), wants.size());
  for (const Want& w : wants) {
    SCOPED_TRACE(w.table);
    ASSERT_TRUE(tables.count(w.table));
    const MdbTable& t = tables.at(w.table);
    EXPECT_EQ(t.rowCount, w.rows);
    for (const std::string& c : w.someColumns)
      EXPECT_NE(std::find(t.columns.begin(), t.columns.end(), c), t.columns.end()) << c;
  }
  // A few appliances are out of service.
  const MdbTable& s = tables.at("Spotrebic");
  auto col = std::find(s.columns.begin(), s.columns.end(), "DatumVyrazeni") - s.columns.begin();
  std::size_t removed = 0;
  for (const auto& row : s.rows) removed += !row[col].null;
  EXPECT_GE(removed, 2u);
  EXPECT_LE(removed, 10u);
  // The operands of the computed sums hold a value (0 where a measurement does not use one), so
  // that the sums come out filled; a few rows leave one empty, as real records do.
  const MdbTable& m = tables.at("Mereni");
  std::vector<std::ptrdiff_t> operands;
  for (const char* name :
       {"IzOdporTrI", "IzOdporTrIIDrz", "IzOdporTrIISvitDrz", "IzOdporTrIINedrz", "IzOdporTrIII", "ProudOchrVodicem",
        "DotykProud", "RozdilProud", "DotykRozdilProud", "NahradUnikProudTrI", "NahradUnikProudTrII"}) {
    const auto at = std::find(m.columns.begin(), m.columns.end(), name);
    ASSERT_NE(at, m.columns.end()) << name;
    operands.push_back(at - m.columns.begin());
  }
  std::size_t withGap = 0;
  for (const auto& row : m.rows) {
    bool gap = false;
    for (std::ptrdiff_t c : operands) gap = gap || row[static_cast<std::size_t>(c)].null;
    withGap += gap;
  }
  EXPECT_GE(withGap, 1u);
  EXPECT_LE(withGap, m.rows.size() / 20);
  // mdb-reader agrees on the counts.
  JsDump js = ReadWithMdbReader(path);
  for (const Want& w : wants) EXPECT_EQ(js.tables.at(w.table).rowCount, w.rows) << w.table;
}

TEST(SampleDatabase, BuiltCopyNextToTheBinaries) {
  ASSERT_TRUE(std::filesystem::exists(DRAVELO_SAMPLE_DB)) << DRAVELO_SAMPLE_DB;
  CheckSample(DRAVELO_SAMPLE_DB);
}

TEST(SampleDatabase, FreshCopy) {
  std::string path = (std::filesystem::temp_directory_path() / "dravelo-ukazka-test.mdb").string();
  dravelo::testsupport::writeSampleDatabase(path);
  CheckSample(path);
  std::filesystem::remove(path);
}

}  // namespace

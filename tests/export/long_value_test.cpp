// An appliance row whose memo columns all point at one long value of several MB, more than a row
// may take: the grid's query, which reads every column, refuses the row with the reason; the
// export reads only the columns it writes, so the row is exported.
#include <gtest/gtest.h>

#include <string>

#include "../source/SharedLongValue.h"
#include "ExportRunFixture.h"
#include "SourceFixture.h"
#include "TargetReader.h"

namespace dravelo::exporttest {
namespace {

using LongValueExportTest = ExportRunTest;

TEST_F(LongValueExportTest, ColumnsTheExportDoesNotWriteAreNeverRead) {
  const std::string value(std::size_t{2} << 20, 'v');  // 4 MB as stored
  constexpr int kSharing = 17;                         // 68 MB in the row
  SourceBuilder s;
  Values row = {{"Nazev", Cell::text("Vrtačka")}, {"Poznamka", Cell::text("krátká")}};
  for (int i = 1; i <= kSharing; ++i) {
    const std::string name = "Priloha" + std::to_string(i);
    s.SetColumn("Spotrebic", {name, ColType::Memo}, Cell::null());
    row[name] = Cell::text(i == 1 ? value : sourcetest::kPointsAtLongValue);
  }
  const auto customer = s.AddCustomer("Firma");
  const auto appliance = s.AddAppliance(customer, row);
  s.AddMeasurement(appliance, {{"PznKProhlidce", Cell::text("m1")}});
  const std::string path = folder.file("zdroj.mdb");
  s.write(path);
  ASSERT_EQ(sourcetest::PointMemosAtOneLongValue(path, "Spotrebic", "Priloha1", value), kSharing - 1);
  connection.open(path);

  dataSet.setQuery(source::QueryKind::Appliances, std::to_string(customer));
  try {
    dataSet.open();
    ADD_FAILURE() << "the grid's query opened";
  } catch (const source::SourceError& e) {
    EXPECT_STREQ(e.what(),
                 "Řádek tabulky Spotrebic v databázi zdroj.mdb má dlouhé hodnoty větší než 64 MB; Dravelo takový "
                 "řádek nepřečte. Zkontrolujte, zda soubor není poškozený (Zkomprimovat a opravit databázi).");
  }

  const exporter::ExportSummary summary = Export(std::to_string(customer));
  EXPECT_EQ(summary.appliances, 1);
  EXPECT_EQ(summary.measurements, 1);
  EXPECT_EQ(ReadRows(target, "SELECT Id, Nazev, Poznamka FROM spotrebice"),
            (std::vector<Row>{{"integer:1", "text:Vrtačka", "text:krátká"}}));
  EXPECT_EQ(ReadRows(target, "SELECT Spotrebic_id, PznKProhlidce FROM mereni"),
            (std::vector<Row>{{"integer:1", "text:m1"}}));
}

}  // namespace
}  // namespace dravelo::exporttest

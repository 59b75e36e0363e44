// Appliance Ids of every type through a whole export: each appliance is written with its
// position as its Id, and with it exactly the measurements whose Spotrebic_id is its source Id,
// never those of an Id rounded to a whole number.
#include <gtest/gtest.h>

#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

#include "ExportRunFixture.h"
#include "SourceFixture.h"
#include "TargetReader.h"

namespace dravelo::exporttest {
namespace {

struct ApplianceIdCase {
  const char* name;
  ColType idType, referenceType;
  std::vector<Cell> ids;          // Spotrebic.Id of appliances A, B, C, ... in stored order
  std::vector<Cell> references;   // Spotrebic_id of measurements m1, m2, ...
  std::vector<Row> measurements;  // the target's (Spotrebic_id, PznKProhlidce), in its order
};
void PrintTo(const ApplianceIdCase& c, std::ostream* os) { *os << c.name; }

// Two Currency Ids next to the largest (922337203685477.5807): the nearest Double of both is one.
const std::int64_t kLargeCurrency = INT64_MAX - 1;

Row M(int appliance, const std::string& label) { return {"integer:" + std::to_string(appliance), "text:" + label}; }

const ApplianceIdCase kCases[] = {
    {"Double",
     ColType::Double,
     ColType::Double,
     {Cell::real(1.5), Cell::real(2), Cell::real(2.5), Cell::real(-0.5), Cell::real(1e15 + 0.5), Cell::null()},
     {Cell::real(2), Cell::real(1.5), Cell::real(2.5), Cell::real(-0.5), Cell::real(0), Cell::real(1e15 + 0.5),
      Cell::real(1e15), Cell::real(3), Cell::real(1.5)},
     {M(1, "m2"), M(1, "m9"), M(2, "m1"), M(3, "m3"), M(4, "m4"), M(5, "m6")}},
    {"DoubleIdsIntegerReferences",
     ColType::Double,
     ColType::Long,
     {Cell::real(2), Cell::real(1.5)},
     {Cell::integer(2), Cell::integer(1), Cell::integer(2)},
     {M(1, "m1"), M(1, "m3")}},
    {"Currency",
     ColType::Currency,
     ColType::Currency,
     {Cell::currency(15000), Cell::currency(20000), Cell::currency(kLargeCurrency), Cell::currency(kLargeCurrency - 1)},
     {Cell::currency(kLargeCurrency - 1), Cell::currency(20000), Cell::currency(15000), Cell::currency(kLargeCurrency),
      Cell::currency(25000)},
     {M(1, "m3"), M(2, "m2"), M(3, "m4"), M(4, "m1")}},
    {"Text",
     ColType::Text,
     ColType::Text,
     {Cell::text("A-1"), Cell::text("10"), Cell::text("2")},
     {Cell::text("2"), Cell::text("a-1"), Cell::text("010"), Cell::text("10"), Cell::text("2.0")},
     {M(1, "m2"), M(2, "m4"), M(3, "m1")}},
};

class ApplianceIdTest : public ExportRunTest, public ::testing::WithParamInterface<ApplianceIdCase> {};

TEST_P(ApplianceIdTest, MeasurementsFollowTheirApplianceByItsExactId) {
  const ApplianceIdCase& c = GetParam();
  SourceBuilder s;
  s.SetColumn("Spotrebic", {"Id", c.idType, 50}, Cell::null());
  s.SetColumn("Mereni", {"Spotrebic_id", c.referenceType, 50}, Cell::null());
  const auto customer = s.AddCustomer("Firma");
  std::vector<Row> appliances;
  for (std::size_t i = 0; i < c.ids.size(); ++i) {
    const std::string name(1, static_cast<char>('A' + i));
    s.AddAppliance(customer, {{"Id", c.ids[i]}, {"Nazev", Cell::text(name)}});
    appliances.push_back({"integer:" + std::to_string(i + 1), "text:" + name});
  }
  for (std::size_t i = 0; i < c.references.size(); ++i)
    s.add("Mereni", {{"Spotrebic_id", c.references[i]}, {"PznKProhlidce", Cell::text("m" + std::to_string(i + 1))}});
  connect(s);

  const exporter::ExportSummary summary = Export(std::to_string(customer));
  EXPECT_EQ(summary.appliances, static_cast<int>(c.ids.size()));
  EXPECT_EQ(summary.measurements, static_cast<int>(c.measurements.size()));
  EXPECT_EQ(ReadRows(target, "SELECT Id, Nazev FROM spotrebice ORDER BY Id"), appliances);
  EXPECT_EQ(ReadRows(target, "SELECT Spotrebic_id, PznKProhlidce FROM mereni ORDER BY Id"), c.measurements);
}

INSTANTIATE_TEST_SUITE_P(Types, ApplianceIdTest, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<ApplianceIdCase>& info) { return info.param.name; });

}  // namespace
}  // namespace dravelo::exporttest

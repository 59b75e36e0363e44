// The measurement query: rows of one appliance, left joins, the four "+" sums, the two "&"
// texts, KalList wherever it lives, the order by date, the index that follows the file, and the
// batches in which planned appliances are read.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <iterator>
#include <map>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "SourceTest.h"
#include "access/AccessFile.h"
#include "source/MeasurementIndex.h"
#include "source/ValueForms.h"

namespace dravelo::source {
namespace {

using namespace dravelo::sourcetest;

// The usual tables with technicians 1 and 2 and instruments 1 and 2.
SourceTables MeasurementTables() {
  // Technician 2 has no Osvedceni, and instrument 2 has neither TypPristroje nor KalList; these
  // gaps are what the joined-text test looks at. No Mereni rows are added here, so each test
  // decides its own measurements.
  auto tables = SourceTables::Standard();
  tables.addRow("RevTechnik",
                {{"Id", Cell::integer(1)}, {"Osoba", Cell::text("Jan Novák")}, {"Osvedceni", Cell::text("123/2020")}});
  tables.addRow("RevTechnik", {{"Id", Cell::integer(2)}, {"Osoba", Cell::text("Petr")}});
  tables.addRow("MerPristroj", {{"Id", Cell::integer(1)},
                                {"TypPristroje", Cell::text("Ohmira")},
                                {"SerioveCislo", Cell::text("A-1")},
                                {"KalList", Cell::text("K-7")}});
  tables.addRow("MerPristroj", {{"Id", Cell::integer(2)}, {"SerioveCislo", Cell::text("S")}});
  return tables;
}

using MeasurementTest = SourceTest;

// Odd Ids go to appliance 7 and even ones to 8, so the rows of the two alternate in the file. All
// six share one date, which leaves stored order to decide the sequence within a result.
TEST_F(MeasurementTest, RowsOfOneApplianceWithTheQueryColumns) {
  auto tables = MeasurementTables();
  for (int id = 1; id <= 6; ++id)
    tables.addRow("Mereni", {{"Id", Cell::integer(id)},
                             {"Spotrebic_id", Cell::integer(id % 2 ? 7 : 8)},
                             {"DatumRevize", Cell::date(45000)}});
  // The appliance reference stays null. The row must turn up under no appliance, and the expected
  // lists for 7, 8 and 100 would show it if it did.
  tables.addRow("Mereni", {{"Id", Cell::integer(9)}});  // no appliance
  connect(tables);
  work.setQuery(QueryKind::Measurements, "7");
  work.open();
  // These are the names the query gives, not always those of the table: Datum is read from
  // DatumRevize and DatumPristi from TerminPristiRev, while DotykProud, though also a stored
  // column, is a sum here. The position in the list is checked too, since fieldNameAt goes by
  // index.
  const std::vector<std::string> names = {
      "Id",          "Spotrebic_id",    "Prohlidka", "PznKProhlidce", "IzOdpor",      "OdporOchrVodice", "DotykProud",
      "RozdilProud", "NahradUnikProud", "Datum",     "DatumPristi",   "ZkouskaChodu", "PznZkouskaChodu", "RevTechnik",
      "MerPristroj", "CelkoveHodnoceni"};
  ASSERT_EQ(work.fieldCount(), 16);
  for (int i = 0; i < 16; ++i) EXPECT_EQ(work.fieldNameAt(i), names[static_cast<std::size_t>(i)]);
  EXPECT_EQ(work.rowCount(), 3);
  EXPECT_EQ(ColumnTexts(work, "Id"), (std::vector<std::string>{"1", "3", "5"}));
  // The column is asked for in lower case on purpose: field names are found whatever their letter
  // case.
  EXPECT_EQ(ColumnTexts(work, "spotrebic_id"), (std::vector<std::string>{"7", "7", "7"}));

  EXPECT_EQ(OpenError(work, QueryKind::Measurements, "8"), "");
  EXPECT_EQ(ColumnTexts(work, "Id"), (std::vector<std::string>{"2", "4", "6"}));
  // An appliance without measurements is no error. The query opens with no rows, stands at its end
  // at once and still knows its columns.
  EXPECT_EQ(OpenError(work, QueryKind::Measurements, "100"), "");
  EXPECT_EQ(work.rowCount(), 0);
  EXPECT_TRUE(work.atEnd());
  EXPECT_TRUE(work.hasField("MerPristroj"));
}

// Appliance Ids over the whole Long range, rows of different appliances interleaved: every
// appliance gets exactly its own rows, in stored order.
TEST_F(MeasurementTest, AppliancesOverTheWholeIdRangeGetTheirOwnRowsInStoredOrder) {
  auto tables = MeasurementTables();
  // The set holds both ends of the 32-bit range, zero and its neighbours, and values at powers of
  // two (2048 is 2^11, 4194304 is 2^22), with negatives among them. An index that dropped high
  // bits or mishandled the sign would mix up the rows of two of these.
  const std::int64_t appliances[] = {2147483647, -2147483648LL, 0, -1, 1, 2047, 2048, 4194304, -4194305};
  int id = 0;
  for (int round = 0; round < 3; ++round)
    for (std::int64_t appliance : appliances)
      tables.addRow("Mereni", {{"Id", Cell::integer(++id)},
                               {"Spotrebic_id", Cell::integer(appliance)},
                               {"DatumRevize", Cell::date(45000)}});
  connect(tables);
  const int count = static_cast<int>(std::size(appliances));
  for (int i = 0; i < count; ++i) {
    SCOPED_TRACE(appliances[i]);
    EXPECT_EQ(OpenError(work, QueryKind::Measurements, std::to_string(appliances[i])), "");
    // With nine appliances, one round takes nine Ids, so the appliance at position i owns i+1,
    // i+10 and i+19. Appliance 0, at position 2, gets 3, 12 and 21. Equal dates keep them in that
    // order.
    EXPECT_EQ(ColumnTexts(work, "Id"), (std::vector<std::string>{std::to_string(i + 1), std::to_string(i + 1 + count),
                                                                 std::to_string(i + 1 + 2 * count)}));
  }
}

// Appliance Ids of any type, asked for by the Id the appliance query reads: each appliance gets
// exactly the measurements whose Spotrebic_id has its value, never those of a rounded Id; a
// whole number is the same of every type, text is compared as text with letter case ignored,
// and a null Id has none. Asked for alone and in a plan, in the plan's batches.
struct ExactIdCase {
  // Also the suffix of the generated test name, so it must be unique among the cases and made of
  // letters and digits only.
  const char* name;
  ColType idType, referenceType;
  std::vector<Cell> ids;                           // Spotrebic.Id of the customer's appliances, in stored order
  std::vector<Cell> references;                    // Spotrebic_id of measurements 1, 2, ...
  std::vector<std::vector<std::string>> expected;  // each appliance's measurements
};
// GoogleTest finds this overload by argument-dependent lookup and prints the case by its name;
// without it a failure would dump the bytes of the struct.
void PrintTo(const ExactIdCase& c, std::ostream* os) { *os << c.name; }

// Currency cells are given in ten-thousandths, so 15000 means 1.5. This value and the one below it
// differ by a single unit but become the same number when converted to double, so a comparison by
// way of double would give both appliances the same measurements.
const std::int64_t kLargestCurrency = INT64_MAX;  // 922337203685477.5807

// Expected lists name measurements by their place in `references`, from 1. In "Double", Id 1.5 is
// held by references 2 and 10, so its list is 2 and 10; 1e15 and 1e15 + 0.5 are distinct doubles
// and get 8 and 9, and 1e15 + 1 belongs to nobody. In "Text", "A-1" takes "a-1" and "A-1", but
// "10" does not take "010", nor "2" "2.0". A null Id gets nothing, not even the measurement whose
// reference is null.
const ExactIdCase kExactIdCases[] = {
    {"Double",
     ColType::Double,
     ColType::Double,
     {Cell::real(1.5), Cell::real(2), Cell::real(2.5), Cell::real(-0.5), Cell::real(1e15 + 0.5), Cell::real(1e15),
      Cell::null()},
     {Cell::real(2), Cell::real(1.5), Cell::real(2.5), Cell::real(-0.5), Cell::real(0), Cell::real(1), Cell::real(3),
      Cell::real(1e15), Cell::real(1e15 + 0.5), Cell::real(1.5), Cell::real(1e15 + 1), Cell::null()},
     {{"2", "10"}, {"1"}, {"3"}, {"4"}, {"9"}, {"8"}, {}}},
    {"DoubleIdsIntegerReferences",
     ColType::Double,
     ColType::Long,
     {Cell::real(2), Cell::real(1.5), Cell::real(-1)},
     {Cell::integer(2), Cell::integer(1), Cell::integer(2), Cell::integer(-1)},
     {{"1", "3"}, {}, {"4"}}},
    {"IntegerIdsDoubleReferences",
     ColType::Long,
     ColType::Double,
     {Cell::integer(2), Cell::integer(1)},
     {Cell::real(1.5), Cell::real(2), Cell::real(0.5), Cell::real(1), Cell::real(2.5)},
     {{"2"}, {"4"}}},
    {"Currency",
     ColType::Currency,
     ColType::Currency,
     {Cell::currency(15000), Cell::currency(20000), Cell::currency(kLargestCurrency),
      Cell::currency(kLargestCurrency - 1), Cell::currency(-5000)},
     {Cell::currency(kLargestCurrency - 1), Cell::currency(20000), Cell::currency(15000),
      Cell::currency(kLargestCurrency), Cell::currency(-5000), Cell::currency(25000), Cell::currency(0)},
     {{"3"}, {"2"}, {"4"}, {"1"}, {"5"}}},
    {"CurrencyIdsDoubleReferences",
     ColType::Currency,
     ColType::Double,
     {Cell::currency(15000), Cell::currency(20000)},
     {Cell::real(1.5), Cell::real(2), Cell::real(2.5), Cell::real(1.5)},
     {{"1", "4"}, {"2"}}},
    {"Single",
     ColType::Single,
     ColType::Single,
     {Cell::single(1.5f), Cell::single(0.1f), Cell::single(3)},
     {Cell::single(0.1f), Cell::single(1.5f), Cell::single(3), Cell::single(2), Cell::single(0)},
     {{"2"}, {"1"}, {"3"}}},
    {"Text",
     ColType::Text,
     ColType::Text,
     {Cell::text("A-1"), Cell::text("10"), Cell::text("2"), Cell::text("Č-7"), Cell::null()},
     {Cell::text("a-1"), Cell::text("010"), Cell::text("10"), Cell::text("2.0"), Cell::text("2"), Cell::text("A-1"),
      Cell::text("č-7"), Cell::text(""), Cell::null()},
     {{"1", "6"}, {"3"}, {"5"}, {"7"}, {}}},
};

// SourceTest already derives from ::testing::Test, so only the parameter interface is added.
// TestWithParam would bring in a second Test base and make the class ambiguous.
class ExactIdTest : public SourceTest, public ::testing::WithParamInterface<ExactIdCase> {};

TEST_P(ExactIdTest, EachApplianceGetsTheMeasurementsOfExactlyItsId) {
  const ExactIdCase& c = GetParam();
  auto tables = MeasurementTables();
  // Both columns exist in the standard tables, so SetColumn only changes their type. It has to
  // come before the rows, whose cells are of the new types.
  tables.SetColumn("Spotrebic", "Id", c.idType);
  tables.SetColumn("Mereni", "Spotrebic_id", c.referenceType);
  for (const Cell& id : c.ids) tables.addRow("Spotrebic", {{"Id", id}, {"Zakaznik_id", Cell::integer(1)}});
  // Measurement Ids count up from 1 in the order of `references`, which is what the expected lists
  // refer to. No date is given, so every row ties and stored order decides.
  int measurement = 0;
  for (const Cell& reference : c.references)
    tables.addRow("Mereni", {{"Id", Cell::integer(++measurement)}, {"Spotrebic_id", reference}});
  connect(tables);

  // The Ids are taken from the appliance query as IdValue rather than spelled out as text, so they
  // reach the measurement query as the file holds them. Opening leaves the data set on its first
  // row, so the loop below needs no first().
  grid.setQuery(QueryKind::Appliances, "1");
  grid.open();
  std::vector<IdValue> ids;
  for (; !grid.atEnd(); grid.next()) ids.push_back(grid.field("Id").asId());
  // A fatal check, because the loops below use the position of an Id as an index into `expected`.
  ASSERT_EQ(ids.size(), c.expected.size());
  const auto measurementsOf = [&](const IdValue& id) {
    work.close();
    work.setQuery(QueryKind::Measurements, id);
    work.open();
    return ColumnTexts(work, "Id");
  };
  for (std::size_t i = 0; i < ids.size(); ++i) EXPECT_EQ(measurementsOf(ids[i]), c.expected[i]) << "appliance " << i;

  // One byte leaves room only for the appliance asked for, while 2^30 bytes takes the whole plan
  // in one batch. Only the rows are compared here; how many batches were read is the concern of
  // PlannedQueriesReadTheirRowsInBatches.
  for (const std::uint64_t batchBytes : {std::uint64_t{1}, std::uint64_t{1} << 30}) {
    SCOPED_TRACE(batchBytes);
    connection.planMeasurements(ids, batchBytes);
    for (std::size_t i = 0; i < ids.size(); ++i) EXPECT_EQ(measurementsOf(ids[i]), c.expected[i]) << "appliance " << i;
  }
}

// The generator turns the case names into test names, such as
// Types/ExactIdTest.EachApplianceGetsTheMeasurementsOfExactlyItsId/Currency, instead of bare
// numbers.
INSTANTIATE_TEST_SUITE_P(Types, ExactIdTest, ::testing::ValuesIn(kExactIdCases),
                         [](const ::testing::TestParamInfo<ExactIdCase>& info) { return info.param.name; });

// An Id of text cannot refer to numbers, nor a number to text: the query says so rather than
// give no measurements.
TEST_F(MeasurementTest, TextIdsAndNumberReferencesDoNotMix) {
  // Both directions are covered. The two values look alike in each case ("1" and 1), so the
  // refusal has to come from the column types and not from values that fail to match.
  const struct {
    ColType idType, referenceType;
    Cell id, reference;
  } cases[] = {
      {ColType::Text, ColType::Long, Cell::text("1"), Cell::integer(1)},
      {ColType::Long, ColType::Text, Cell::integer(1), Cell::text("1")},
  };
  for (const auto& c : cases) {
    auto tables = MeasurementTables();
    tables.SetColumn("Spotrebic", "Id", c.idType);
    tables.SetColumn("Mereni", "Spotrebic_id", c.referenceType);
    tables.addRow("Spotrebic", {{"Id", c.id}, {"Zakaznik_id", Cell::integer(1)}});
    tables.addRow("Mereni", {{"Id", Cell::integer(1)}, {"Spotrebic_id", c.reference}});
    CaseSource own(tables);
    SourceQuery appliances("grid", own.connection);
    appliances.setQuery(QueryKind::Appliances, "1");
    appliances.open();
    // The Id goes in as an IdValue, which keeps its type. OpenError takes its parameter as text,
    // so it cannot be used here and the exception is caught by hand.
    own.dataSet.setQuery(QueryKind::Measurements, appliances.field("Id").asId());
    try {
      own.dataSet.open();
      ADD_FAILURE() << "the query opened";
    } catch (const SourceError& e) {
      EXPECT_STREQ(e.what(),
                   "Sloupec Spotrebic_id v tabulce Mereni a sloupec Id v tabulce Spotrebic mají různé datové typy, "
                   "takže měření nelze přiřadit ke spotřebičům. Sjednoťte v Accessu jejich typy (číslo s číslem, "
                   "text s textem).");
    }
  }
}

// The export plans its measurement queries: their rows are then read in batches, in file order.
// The planned queries are served from those batches: the whole plan from one batch when the
// budget allows, an appliance a batch when it allows only one, against one batch per query
// without a plan. Whatever the batch size, and also for appliances asked for outside the plan,
// out of its order or twice, every appliance gets exactly its own rows in stored order, with
// long values whole.
TEST_F(MeasurementTest, PlannedQueriesReadTheirRowsInBatches) {
  auto tables = MeasurementTables();
  // An Access Text column holds at most 255 characters, too few for the notes of 3000 written
  // below.
  tables.SetColumn("Mereni", "PznKProhlidce", ColType::Memo);
  // The order differs from that of the Ids, so rows lie in the file in neither sorted nor grouped
  // order. Positions in this array are also the positions in `unplanned` and `notes`.
  const std::int64_t appliances[] = {5, 1, 3, 4, 2};
  int id = 0;
  for (int round = 0; round < 4; ++round)
    for (std::int64_t appliance : appliances) {
      if (appliance == 4) continue;  // appliance 4 has no measurements
      // In the third round each appliance gets a long note made of its own letter, 'f' for 5 and
      // 'b' for 1, so a note served to the wrong appliance or cut short is noticed.
      const std::string note = round == 2 ? std::string(3000, static_cast<char>('a' + appliance)) : "kratka";
      tables.addRow("Mereni", {{"Id", Cell::integer(++id)},
                               {"Spotrebic_id", Cell::integer(appliance)},
                               {"PznKProhlidce", Cell::text(note)},
                               {"DatumRevize", Cell::date(45000)}});
    }
  connect(tables);
  // Ids of each appliance's rows, read without a plan: a batch for each appliance with rows.
  std::vector<std::vector<std::string>> unplanned, notes;
  // These unplanned answers are the reference for all the planned cases below. They are checked
  // against fixed values first, so that a mistake common to both ways of reading does not pass.
  for (std::int64_t appliance : appliances) {
    EXPECT_EQ(OpenError(work, QueryKind::Measurements, std::to_string(appliance)), "");
    unplanned.push_back(ColumnTexts(work, "Id"));
    notes.push_back(ColumnTexts(work, "PznKProhlidce"));
  }
  // Five appliances were asked for but only four have rows; asking for appliance 4 reads no batch.
  EXPECT_EQ(connection.measurementBatchesRead(), 4u);
  // Four rows are written in each round, for 5, 1, 3 and 2 in turn. Appliance 1 is second each
  // time, hence 2, 6, 10 and 14.
  EXPECT_EQ(unplanned[1], (std::vector<std::string>{"2", "6", "10", "14"}));
  EXPECT_TRUE(unplanned[3].empty());
  EXPECT_EQ(notes[0][2], std::string(3000, 'f'));

  // Appliance 1 is planned twice, the second time after others. With a budget of one byte its rows
  // are read again, because a later batch has taken the place of the first: 5, 1, 3, 2 and 1 make
  // five batches, and 4 adds none.
  const std::vector<IdValue> plan = {5, 1, 3, 4, 2, 1};
  const struct {
    // The budgets of 500 and 4000 lie between the extremes, so batches end partway through the
    // plan. No count is fixed for them; only the rows must be right.
    std::uint64_t batchBytes;
    std::optional<std::uint64_t> planBatches;  // read by the plan's own queries; none: as rows fall
  } cases[] = {
      {1, 5},  // each planned query with rows its own batch: the one asked for is always read
      {500, std::nullopt},
      {4000, std::nullopt},
      {std::uint64_t{1} << 30, 1},  // the whole plan at once
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.batchBytes);
    // A fresh index, so that no batch of an earlier case serves this one.
    connection.close();
    connection.open(path);
    connection.planMeasurements(plan, c.batchBytes);
    std::uint64_t planBatches = 0;
    // In the plan's order, then out of it, then one outside it.
    const std::int64_t asked[] = {5, 1, 3, 4, 2, 1, 3, 5, 7};
    // The first six queries follow the plan exactly. The rest repeat appliances out of order and
    // end with 7, which is neither planned nor in the file.
    for (std::size_t i = 0; i < std::size(asked); ++i) {
      const std::int64_t appliance = asked[i];
      SCOPED_TRACE(appliance);
      const auto at = std::find(std::begin(appliances), std::end(appliances), appliance) - std::begin(appliances);
      EXPECT_EQ(OpenError(work, QueryKind::Measurements, std::to_string(appliance)), "");
      // The count is taken right after the last query of the plan, before the ones outside its
      // order, whose own batches would be added to it.
      if (i + 1 == plan.size()) planBatches = connection.measurementBatchesRead();
      // Appliance 7 is not in `appliances`, so `at` is one past the last position here. Leaving
      // the round before the comparisons keeps it from being used as an index.
      if (appliance == 7) {
        EXPECT_EQ(work.rowCount(), 0);
        continue;
      }
      EXPECT_EQ(ColumnTexts(work, "Id"), unplanned[static_cast<std::size_t>(at)]);
      EXPECT_EQ(ColumnTexts(work, "PznKProhlidce"), notes[static_cast<std::size_t>(at)]);
    }
    if (c.planBatches) {
      EXPECT_EQ(planBatches, *c.planBatches);
    }
  }
}

// The index itself: a batch reads the appliance asked for and then the planned ones that follow
// while it is under its byte budget, and holds exactly those appliances' rows; each appliance
// is then served from its batch with exactly its rows in stored order.
TEST(MeasurementIndexTest, BatchesTakePlannedAppliancesWhileUnderTheirBudget) {
  using detail::MeasurementIndex;
  // The index is driven directly, without a connection, because the test looks at its counters and
  // at the batch it holds, which the data set does not show.
  TempFolder folder;
  const std::string path = folder.file("mereni.mdb");
  auto tables = MeasurementTables();
  const std::int64_t inFile[] = {10, 20, 30, 40, 50, 60};
  constexpr int kRowsEach = 3;
  int id = 0;
  std::map<std::int64_t, std::vector<std::string>> idsOf;
  for (int round = 0; round < kRowsEach; ++round)
    for (std::int64_t appliance : inFile) {  // interleaved: an appliance's rows lie apart
      tables.addRow("Mereni", {{"Id", Cell::integer(++id)},
                               {"Spotrebic_id", Cell::integer(appliance)},
                               {"DatumRevize", Cell::date(45000)}});
      // Collected in writing order, so the lists are in stored order: appliance 10 owns 1, 7 and
      // 13, appliance 20 owns 2, 8 and 14.
      idsOf[appliance].push_back(std::to_string(id));
    }
  tables.write(path);
  const auto db = access::Database::open(path);

  // Every row stores the same values, so an appliance's rows take `applianceBytes` in a batch.
  const std::uint64_t rowBytes = MeasurementIndex::build(*db)->storedBytes / std::size(inFile) / kRowsEach;
  // Budgets are expressed in this unit rather than in fixed byte counts, so the cases keep their
  // meaning if the size of a stored row changes.
  const std::uint64_t applianceBytes = rowBytes * kRowsEach;

  // The plan is in no sorted order, so the batches must follow it and not the Ids. With room for
  // two appliances the batches are 40 and 10, 60 and 30, 20 and 50. With two and a half, 40, 10
  // and 60 go together, since after two the batch is still under its budget; then 30, 20 and 50.
  // Appliance 99 takes no room in either.
  const std::vector<IdValue> plan = {40, 10, 99, 60, 30, 20, 50};  // 99 has no rows
  const struct {
    std::uint64_t budget;
    std::size_t batches;
  } cases[] = {
      {1, 6},                       // only the appliance asked for
      {2 * applianceBytes, 3},      // two fill it
      {5 * applianceBytes / 2, 2},  // under it after two: a third is taken
      {std::uint64_t{1} << 30, 1},  // the whole plan
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.budget);
    const auto index = MeasurementIndex::build(*db);
    // Each case starts with an index that has read nothing. The product equals the total only if
    // the division that gave rowBytes left no remainder, so this also confirms that the rows are
    // of equal size.
    ASSERT_EQ(index->storedBytes, rowBytes * std::size(inFile) * kRowsEach);
    std::vector<std::vector<std::int64_t>> batchAppliances;
    std::vector<std::uint64_t> batchBytes;
    for (const IdValue& id : plan) {
      const std::int64_t appliance = id.whole();
      SCOPED_TRACE(appliance);
      // Comparing the counter before and after the query tells whether it was served from the
      // batch already held or had to read a new one.
      const std::uint64_t before = index->batchesRead;
      const detail::ResultTable result = index->query(appliance, plan, c.budget);
      std::vector<std::string> ids;
      // Column 0 of the result is the measurement's Id.
      for (std::size_t row = 0; row < result.rowCount(); ++row) ids.push_back(detail::textForm(result.get(row, 0)));
      EXPECT_EQ(ids, idsOf[appliance]);
      // Appliance 99 belongs to no batch. Counting it would make the expected size of a batch too
      // large by one appliance.
      if (ids.empty()) continue;
      // A query may read one batch at most. Its size is noted now, because the next batch replaces
      // the one held in the index.
      if (index->batchesRead != before) {
        ASSERT_EQ(index->batchesRead, before + 1);
        batchAppliances.emplace_back();
        batchBytes.push_back(index->batch.size());
      }
      ASSERT_FALSE(batchAppliances.empty());
      batchAppliances.back().push_back(appliance);
    }
    EXPECT_EQ(batchAppliances.size(), c.batches);
    for (std::size_t b = 0; b < batchAppliances.size(); ++b) {
      SCOPED_TRACE(b);
      const std::uint64_t held = batchAppliances[b].size() * applianceBytes;
      // Equality works both ways: a smaller batch would lack rows it served, and a larger one
      // would hold rows of appliances it never served.
      EXPECT_EQ(batchBytes[b], held);  // exactly the rows of the appliances it served
      // A batch of one appliance is exempt, since the one asked for is read whatever the budget.
      // For the others, the size without the last appliance must be under the budget: with a
      // budget of two appliances, a batch of two held one when the second was taken, and one is
      // less than two.
      if (batchAppliances[b].size() > 1) {
        EXPECT_LT(held - applianceBytes, c.budget);  // the last one taken while under it
      }
    }
  }
}

// The index's sort, in place: by appliance, and within one appliance in stored order, over Ids
// of the whole 64-bit range, repeated and in no order.
TEST(MeasurementIndexTest, SortKeepsStoredOrderWithinAnAppliance) {
  using detail::MeasurementIndex;
  // The small cases cover no rows, a single row, nothing but ties, and the two ends of the 64-bit
  // range with repeats, where comparing by subtraction would overflow.
  const std::vector<std::vector<std::int64_t>> cases = {
      {},
      {7},
      {3, 3, 3, 3},
      {INT64_MAX, INT64_MIN, 0, -1, INT64_MAX, INT64_MIN, 1, 0},
      [] {
        // A xorshift generator with a fixed seed gives the same 50000 values on every run. They
        // fall between -1500 and 1499, so each appliance has about 17 rows on average, enough for
        // a sort that is not stable to show.
        std::vector<std::int64_t> many;
        std::uint64_t x = 88172645463325252ull;
        for (int i = 0; i < 50000; ++i) {
          x ^= x << 13;
          x ^= x >> 7;
          x ^= x << 17;
          many.push_back(static_cast<std::int64_t>(x % 3000) - 1500);
        }
        return many;
      }(),
  };
  for (const auto& appliances : cases) {
    SCOPED_TRACE(appliances.size());
    MeasurementIndex::StoredRows rows;
    for (std::size_t i = 0; i < appliances.size(); ++i) {
      // The place grows with i and is different for every row, so rows of one appliance can be
      // told apart: for i = 83, 83 / 40 + 3 = 5 goes in from bit 40 and 83 % 40 = 3 from bit 28.
      // The lower part stays below 40 and never reaches bit 40.
      detail::StoredPlace where;
      where.bits = (static_cast<std::uint64_t>(i / 40 + 3) << 40) | (static_cast<std::uint64_t>(i % 40) << 28);
      rows.push_back({appliances[i], where});
    }
    // The standard library's stable sort on a copy serves as the reference; it compares appliances
    // only, so ties keep the order in which the rows were added.
    std::vector<MeasurementIndex::StoredRow> expected(rows.begin(), rows.end());
    std::stable_sort(expected.begin(), expected.end(),
                     [](const auto& a, const auto& b) { return a.appliance < b.appliance; });
    // The same address afterwards shows that the sorted rows were not handed back in another
    // buffer.
    const auto* before = rows.data();
    MeasurementIndex::sortByAppliance(rows);
    EXPECT_EQ(rows.data(), before);
    ASSERT_EQ(rows.size(), expected.size());
    // Fatal checks, so that a wrong sort of 50000 rows stops at the first difference instead of
    // reporting thousands.
    for (std::size_t i = 0; i < rows.size(); ++i) {
      ASSERT_EQ(rows[i].appliance, expected[i].appliance) << i;
      ASSERT_EQ(rows[i].where.bits, expected[i].where.bits) << i;
    }
  }
}

// One addition: `first` is stored in ProudOchrVodicem and `second` in DotykProud, each in a column
// of the type given. `text` is written with a decimal comma, as asText gives it.
struct SumCase {
  ColType firstType;
  Cell first;
  ColType secondType;
  Cell second;
  std::string text;  // "" with null = the sum is null
  bool null;
  // Type of the result column. It follows from the types of the two columns and not from their
  // values, so a null sum has one too.
  FieldType type;
};

// DotykProud = ProudOchrVodicem + DotykProud, typed as the engine types "+".
TEST_F(MeasurementTest, SumsFollowTheEnginesArithmetic) {
  // Whole numbers add up in 64 bits, so 2147483647 + 1 does not wrap, and Yes counts as -1, giving
  // -1 + 5 = 4. Single with Integer stays Single (1,1), but with Long it becomes Double and shows
  // the inexact 0.1f as 1,10000000149012. Two texts are joined, "12" and "3" giving "123", while
  // text with a number is added as a number. Two empty texts give an empty text, not null; a null
  // operand gives null even for text.
  const SumCase cases[] = {
      {ColType::Double, Cell::real(0.1), ColType::Double, Cell::real(0.2), "0,3", false, FieldType::Double},
      {ColType::Double, Cell::null(), ColType::Double, Cell::real(5), "", true, FieldType::Double},
      {ColType::Double, Cell::real(5), ColType::Double, Cell::null(), "", true, FieldType::Double},
      {ColType::Currency, Cell::currency(1000), ColType::Currency, Cell::currency(2000), "0,3", false,
       FieldType::Currency},
      {ColType::Currency, Cell::currency(12345), ColType::Currency, Cell::currency(1), "1,2346", false,
       FieldType::Currency},
      {ColType::Currency, Cell::currency(15000), ColType::Long, Cell::integer(2), "3,5", false, FieldType::Currency},
      {ColType::Currency, Cell::currency(15000), ColType::Double, Cell::real(0.25), "1,75", false, FieldType::Double},
      {ColType::Single, Cell::single(0.1f), ColType::Single, Cell::single(0.2f), "0,3", false, FieldType::Single},
      {ColType::Single, Cell::single(0.1f), ColType::Integer, Cell::integer(1), "1,1", false, FieldType::Single},
      {ColType::Single, Cell::single(0.1f), ColType::Long, Cell::integer(1), "1,10000000149012", false,
       FieldType::Double},
      {ColType::Single, Cell::single(0.5f), ColType::Currency, Cell::currency(10000), "1,5", false,
       FieldType::Currency},
      {ColType::Long, Cell::integer(2147483647), ColType::Long, Cell::integer(1), "2147483648", false,
       FieldType::LargeInt},
      {ColType::Byte, Cell::integer(200), ColType::Byte, Cell::integer(100), "300", false, FieldType::LargeInt},
      {ColType::Boolean, Cell::boolean(true), ColType::Long, Cell::integer(5), "4", false, FieldType::LargeInt},
      {ColType::Text, Cell::text("12"), ColType::Text, Cell::text("3"), "123", false, FieldType::Memo},
      {ColType::Text, Cell::text(""), ColType::Text, Cell::text(""), "", false, FieldType::Memo},
      {ColType::Text, Cell::null(), ColType::Text, Cell::text("a"), "", true, FieldType::Memo},
      {ColType::Text, Cell::text("1,5"), ColType::Long, Cell::integer(2), "3,5", false, FieldType::Double},
      {ColType::DateTime, Cell::date(45000), ColType::Long, Cell::integer(1), "16.3.2023", false, FieldType::DateTime},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text + (c.null ? " (null)" : ""));
    // Column types belong to the file, so each case needs a file of its own, with both columns set
    // before its row is added.
    auto tables = MeasurementTables();
    tables.SetColumn("Mereni", "ProudOchrVodicem", c.firstType);
    tables.SetColumn("Mereni", "DotykProud", c.secondType);
    tables.addRow("Mereni",
                  {{"Spotrebic_id", Cell::integer(1)}, {"ProudOchrVodicem", c.first}, {"DotykProud", c.second}});
    CaseSource own(tables);
    SourceQuery& dataSet = own.dataSet;
    dataSet.setQuery(QueryKind::Measurements, "1");
    dataSet.open();
    const SourceField& sum = dataSet.field("DotykProud");
    EXPECT_EQ(sum.asText(), c.text);
    EXPECT_EQ(sum.isNull(), c.null);
    EXPECT_EQ(sum.type(), c.type);
  }
}

TEST_F(MeasurementTest, TextThatIsNoNumberCannotBeAdded) {
  auto tables = MeasurementTables();
  tables.SetColumn("Mereni", "RozdilProud", ColType::Text);
  // The column RozdilProud is the sum of the stored RozdilProud and DotykRozdilProud. A number in
  // the second makes it an addition, so the text has to be read as a number.
  tables.addRow(
      "Mereni",
      {{"Spotrebic_id", Cell::integer(1)}, {"RozdilProud", Cell::text("abc")}, {"DotykRozdilProud", Cell::real(1)}});
  tables.addRow(
      "Mereni",
      {{"Spotrebic_id", Cell::integer(2)}, {"RozdilProud", Cell::text(" 2,5 ")}, {"DotykRozdilProud", Cell::real(1)}});
  connect(tables);
  EXPECT_EQ(OpenError(work, QueryKind::Measurements, "1"),
            "Hodnota 'abc' v tabulce Mereni není číslo, takže ji dotaz na měření nemůže sečíst. Opravte ji v Accessu "
            "na číslo.");
  // The bad text of appliance 1 does not stop a query for another appliance in the same file.
  // Blanks around a number are allowed: " 2,5 " + 1 gives 3,5.
  EXPECT_EQ(OpenError(work, QueryKind::Measurements, "2"), "");
  EXPECT_EQ(work.field("RozdilProud").asText(), "3,5");
}

TEST_F(MeasurementTest, EachSumIsNullWhenAnyOperandIs) {
  const char* const insulation[] = {"IzOdporTrI", "IzOdporTrIIDrz", "IzOdporTrIISvitDrz", "IzOdporTrIINedrz",
                                    "IzOdporTrIII"};
  auto tables = MeasurementTables();
  // Row 0 has every operand; row i (1..5) misses insulation reading i.
  for (int missing = 0; missing <= 5; ++missing) {
    // Each row is dated a day after the one before, so the result comes in the order of `missing`
    // and the expected lists can be read by that number.
    NamedRow row = {{"Id", Cell::integer(missing)},
                    {"Spotrebic_id", Cell::integer(1)},
                    {"DatumRevize", Cell::date(40000 + missing)}};
    // Reading i is worth (i + 1) * 100, so the complete row sums to 100 + 200 + 300 + 400 + 500 =
    // 1500. The others leave one reading unnamed, which stores null.
    for (int i = 0; i < 5; ++i)
      if (i + 1 != missing) row[insulation[i]] = Cell::integer((i + 1) * 100);
    row["RozdilProud"] = Cell::real(1.25);
    // Zero in row 1 is a value and not a gap: the sum there is 1,25, while the null in row 2 just
    // below empties NahradUnikProud.
    row["DotykRozdilProud"] = Cell::real(missing == 1 ? 0 : 2);
    row["NahradUnikProudTrI"] = missing == 2 ? Cell::null() : Cell::real(0.5);
    row["NahradUnikProudTrII"] = Cell::real(0.25);
    row["DotykProud"] = Cell::real(7);  // stored, but the column is the sum, and ProudOchrVodicem is null
    tables.addRow("Mereni", row);
  }
  connect(tables);
  work.setQuery(QueryKind::Measurements, "1");
  work.open();
  EXPECT_EQ(ColumnTexts(work, "IzOdpor"), (std::vector<std::string>{"1500", "", "", "", "", ""}));
  EXPECT_EQ(ColumnTexts(work, "RozdilProud"),
            (std::vector<std::string>{"3,25", "1,25", "3,25", "3,25", "3,25", "3,25"}));
  EXPECT_EQ(ColumnTexts(work, "NahradUnikProud"),
            (std::vector<std::string>{"0,75", "0,75", "", "0,75", "0,75", "0,75"}));
  EXPECT_EQ(ColumnTexts(work, "DotykProud"), (std::vector<std::string>(6, "")));
  work.first();
  work.next();
  // A null sum reads as 0 through asInt, so only isNull tells it from a real zero.
  EXPECT_TRUE(work.field("IzOdpor").isNull());
  EXPECT_EQ(work.field("IzOdpor").asInt(), 0);
  work.first();
  EXPECT_EQ(work.field("IzOdpor").asInt(), 1500);
}

TEST_F(MeasurementTest, JoinedTextsReadMissingPartsAsEmptyText) {
  // Missing parts become empty text but the separators stay: technician 2 has no certificate,
  // giving "Petr, ". A null reference and one to a row that does not exist (99) give the same,
  // since both are left joins that find nothing.
  const struct {
    Cell technician, instrument;
    std::string revTechnik, merPristroj;
  } cases[] = {
      {Cell::integer(1), Cell::integer(1), "Jan Novák, 123/2020", "Ohmira, A-1, K-7"},
      {Cell::integer(2), Cell::integer(2), "Petr, ", ", S, "},
      {Cell::null(), Cell::null(), ", ", ", , "},
      {Cell::integer(99), Cell::integer(99), ", ", ", , "},
  };
  auto tables = MeasurementTables();
  int id = 0;
  for (const auto& c : cases)
    tables.addRow("Mereni", {{"Id", Cell::integer(++id)},
                             {"Spotrebic_id", Cell::integer(1)},
                             {"RevTechnik_id", c.technician},
                             {"MerPristroj_id", c.instrument}});
  connect(tables);
  work.setQuery(QueryKind::Measurements, "1");
  work.open();
  // The joins must neither drop nor repeat a measurement. It is a fatal check because the loop
  // below takes one row for each case; without dates the rows come in the order of the cases.
  ASSERT_EQ(work.rowCount(), static_cast<int>(std::size(cases)));
  for (const auto& c : cases) {
    EXPECT_EQ(work.field("RevTechnik").asText(), c.revTechnik);
    EXPECT_EQ(work.field("MerPristroj").asText(), c.merPristroj);
    // Unlike the sums, a joined text is not null even when all its parts are missing.
    EXPECT_FALSE(work.field("RevTechnik").isNull());
    EXPECT_FALSE(work.field("MerPristroj").isNull());
    work.next();
  }
}

TEST_F(MeasurementTest, KalListIsTakenFromWhicheverTableHasIt) {
  // The second text is for a measurement without an instrument. KalList from Mereni or RevTechnik
  // is still there then, but when it lives in MerPristroj it goes missing along with the
  // instrument.
  const struct {
    const char* table;
    std::string withInstrument, withoutInstrument;
  } cases[] = {
      {"Mereni", "Ohmira, A-1, KM", ", , KM"},
      {"RevTechnik", "Ohmira, A-1, KT", ", , KT"},
      {"MerPristroj", "Ohmira, A-1, KP", ", , "},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.table);
    // The bare standard tables are used because MeasurementTables adds an instrument with KalList,
    // the column that is moved here.
    auto tables = SourceTables::Standard();
    tables.RemoveColumn("MerPristroj", "KalList");
    tables.SetColumn(c.table, "KalList", ColType::Text);
    // The row names KalList only in the case where this table has the column; the same goes for
    // the instrument and the measurements below.
    tables.addRow("RevTechnik", std::string(c.table) == "RevTechnik"
                                    ? NamedRow{{"Id", Cell::integer(1)}, {"KalList", Cell::text("KT")}}
                                    : NamedRow{{"Id", Cell::integer(1)}});
    tables.addRow("MerPristroj", std::string(c.table) == "MerPristroj"
                                     ? NamedRow{{"Id", Cell::integer(1)},
                                                {"TypPristroje", Cell::text("Ohmira")},
                                                {"SerioveCislo", Cell::text("A-1")},
                                                {"KalList", Cell::text("KP")}}
                                     : NamedRow{{"Id", Cell::integer(1)},
                                                {"TypPristroje", Cell::text("Ohmira")},
                                                {"SerioveCislo", Cell::text("A-1")}});
    // The measurement with an instrument is written first and the one without second. Neither has
    // a date, so the result keeps that order and matches the expected pair.
    for (int instrument = 1; instrument >= 0; --instrument) {
      NamedRow row = {{"Spotrebic_id", Cell::integer(1)},
                      {"RevTechnik_id", Cell::integer(1)},
                      {"MerPristroj_id", instrument ? Cell::integer(1) : Cell::null()}};
      if (std::string(c.table) == "Mereni") row["KalList"] = Cell::text("KM");
      tables.addRow("Mereni", row);
    }
    CaseSource own(tables);
    SourceQuery& dataSet = own.dataSet;
    dataSet.setQuery(QueryKind::Measurements, "1");
    dataSet.open();
    EXPECT_EQ(ColumnTexts(dataSet, "MerPristroj"), (std::vector<std::string>{c.withInstrument, c.withoutInstrument}));
  }
}

TEST_F(MeasurementTest, KalListMustBeInExactlyOneTable) {
  const struct {
    std::vector<std::string> tablesWithKalList;
    std::string message;
  } cases[] = {
      {{},
       "Sloupec KalList není v žádné z tabulek Mereni, RevTechnik a MerPristroj. Otevřete databázi, ve které ho "
       "jedna z nich má."},
      {{"Mereni", "MerPristroj"},
       "Sloupec KalList je ve více tabulkách z Mereni, RevTechnik a MerPristroj, takže není jasné, který číst. "
       "Ponechte ho v Accessu jen v jedné z nich."},
      {{"RevTechnik", "MerPristroj"},
       "Sloupec KalList je ve více tabulkách z Mereni, RevTechnik a MerPristroj, takže není jasné, který číst. "
       "Ponechte ho v Accessu jen v jedné z nich."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.message);
    // The tables have no rows: the query must refuse by looking at the columns alone, before there
    // is anything to read.
    auto tables = SourceTables::Standard();
    tables.RemoveColumn("MerPristroj", "KalList");
    for (const auto& t : c.tablesWithKalList) tables.SetColumn(t, "KalList", ColType::Text);
    CaseSource own(tables);
    EXPECT_EQ(OpenError(own.dataSet, QueryKind::Measurements, "1"), c.message);
  }
}

// A result is written over the values of the one before it: an appliance's rows read after
// another's, with more rows, texts, joins and an order to sort, are exactly those read first.
TEST_F(MeasurementTest, ResultAfterAnotherIsTheSameAsReadAlone) {
  auto tables = MeasurementTables();
  tables.addRow("RevTechnik", {{"Id", Cell::integer(1)}, {"Osoba", Cell::text("Jan Dlouhé Jméno Technika")}});
  tables.addRow("MerPristroj", {{"Id", Cell::integer(1)},
                                {"TypPristroje", Cell::text("Měřicí přístroj s dlouhým názvem")},
                                {"SerioveCislo", Cell::text("SN-000000000001")},
                                {"KalList", Cell::text("Kalibrační list číslo 12345")}});
  // Dates fall as the Ids rise, so the rows of appliance 1 have to be rearranged by the sort. They
  // fill most columns with long texts, while appliance 2 leaves most of them null, where a
  // leftover value would be seen.
  for (int id = 1; id <= 4; ++id)
    tables.addRow("Mereni", {{"Id", Cell::integer(id)},
                             {"Spotrebic_id", Cell::integer(1)},
                             {"Prohlidka", Cell::boolean(true)},
                             {"PznKProhlidce", Cell::text("Poznámka k prohlídce, dost dlouhá na haldu")},
                             {"OdporOchrVodice", Cell::real(0.5 * id)},
                             {"DatumRevize", Cell::date(45000 - id)},
                             {"PznZkouskaChodu", Cell::text("Další dlouhá poznámka ke zkoušce chodu")},
                             {"RevTechnik_id", Cell::integer(1)},
                             {"MerPristroj_id", Cell::integer(1)}});
  tables.addRow("Mereni",
                {{"Id", Cell::integer(10)}, {"Spotrebic_id", Cell::integer(2)}, {"IzOdporTrI", Cell::integer(2)}});
  tables.addRow("Mereni", {{"Id", Cell::integer(11)}, {"Spotrebic_id", Cell::integer(2)}});
  // Null is written out as a word of its own, since asText gives "" for null and for empty text
  // alike.
  const auto rows = [](SourceQuery& dataSet) {
    std::vector<std::string> cells;
    for (dataSet.first(); !dataSet.atEnd(); dataSet.next())
      for (int c = 0; c < dataSet.fieldCount(); ++c)
        cells.push_back(dataSet.fieldAt(c).isNull() ? "<null>" : dataSet.fieldAt(c).asText());
    return cells;
  };
  // In this copy appliance 2 is the first thing the connection reads, so no earlier result can
  // have touched its values.
  CaseSource alone(tables);
  alone.dataSet.setQuery(QueryKind::Measurements, "2");
  alone.dataSet.open();
  const std::vector<std::string> expected = rows(alone.dataSet);
  // Two rows of sixteen columns.
  ASSERT_EQ(expected.size(), 32u);

  connect(tables);
  // Appliance 2 is compared twice, each time right after the larger result of appliance 1, and the
  // same data set is used throughout.
  for (const char* appliance : {"1", "2", "1", "2"}) {
    SCOPED_TRACE(appliance);
    ASSERT_EQ(OpenError(work, QueryKind::Measurements, appliance), "");
    if (std::string(appliance) == "2") {
      EXPECT_EQ(rows(work), expected);
    }
  }
}

TEST_F(MeasurementTest, AscendingDateWithNullsFirstAndStoredOrderForTies) {
  auto tables = MeasurementTables();
  // By Id from 1: the nulls 2 and 4 come first, then -5 (7), 43000.5 (6), the two equal dates 3
  // and 5 in stored order, and 45000 (1).
  const Cell dates[] = {Cell::date(45000), Cell::null(),        Cell::date(44000), Cell::null(),
                        Cell::date(44000), Cell::date(43000.5), Cell::date(-5)};
  int id = 0;
  for (const Cell& date : dates)
    tables.addRow("Mereni", {{"Id", Cell::integer(++id)}, {"Spotrebic_id", Cell::integer(3)}, {"DatumRevize", date}});
  connect(tables);
  work.setQuery(QueryKind::Measurements, "3");
  work.open();
  EXPECT_EQ(ColumnTexts(work, "Id"), (std::vector<std::string>{"2", "4", "7", "6", "3", "5", "1"}));
  work.first();
  EXPECT_TRUE(work.field("Datum").isNull());
  // A null date reads as day 0, yet it is sorted before day -5. The order therefore has to look at
  // null itself and not at the day number.
  EXPECT_EQ(work.field("Datum").asDayNumber(), 0);
  work.next();
  work.next();
  EXPECT_EQ(work.field("Datum").asDayNumber(), -5);
}

TEST_F(MeasurementTest, StoredValuesReadInTheirForms) {
  auto tables = MeasurementTables();
  tables.addRow("Mereni", {{"Spotrebic_id", Cell::integer(1)},
                           {"Prohlidka", Cell::boolean(true)},
                           {"PznKProhlidce", Cell::text("Kryt prasklý")},
                           {"OdporOchrVodice", Cell::real(0.12)},
                           {"DatumRevize", Cell::date(45000.25)},
                           {"TerminPristiRev", Cell::null()},
                           {"ZkouskaChodu", Cell::boolean(false)},
                           {"CelkoveHodnoceni", Cell::boolean(true)}});
  connect(tables);
  work.setQuery(QueryKind::Measurements, "1");
  work.open();
  EXPECT_TRUE(work.field("Prohlidka").asBool());
  EXPECT_FALSE(work.field("Prohlidka").isNull());
  EXPECT_EQ(work.field("PznKProhlidce").asText(), "Kryt prasklý");
  EXPECT_TRUE(work.field("PznZkouskaChodu").isNull());
  EXPECT_EQ(work.field("OdporOchrVodice").asText(), "0,12");
  // The fraction is the time of day, so a quarter of a day reads as 6:00:00. The date without a
  // time, as in the sums test, is shown as the day alone.
  EXPECT_EQ(work.field("Datum").asDayNumber(), 45000.25);
  EXPECT_EQ(work.field("Datum").asText(), "15.3.2023 6:00:00");
  EXPECT_TRUE(work.field("DatumPristi").isNull());
  EXPECT_EQ(work.field("DatumPristi").asDayNumber(), 0);
  EXPECT_FALSE(work.field("ZkouskaChodu").asBool());
  EXPECT_TRUE(work.field("CelkoveHodnoceni").asBool());
}

// A long note on pages of its own, in a file it mostly fills, read again and again: asking for
// the same appliance's measurements repeatedly must not look like rows that all point at one
// long value, which is how a damaged file is told apart.
TEST_F(MeasurementTest, LongNoteReadsAgainOnEveryQuery) {
  auto tables = MeasurementTables();
  // The note is far longer than a Text column can hold, so the column is made a Memo.
  tables.SetColumn("Mereni", "PznKProhlidce", ColType::Memo);
  std::string note;
  while (note.size() < 300000) note += "Kryt prasklý, přívod poškozený; ";
  tables.addRow("Mereni", {{"Spotrebic_id", Cell::integer(1)}, {"PznKProhlidce", Cell::text(note)}});
  tables.addRow("Mereni", {{"Spotrebic_id", Cell::integer(2)}, {"PznKProhlidce", Cell::text("krátká")}});
  connect(tables);
  // Appliance 2 is asked for in between, so the long note is never simply the result that was read
  // last.
  for (int i = 0; i < 5; ++i) {
    work.setQuery(QueryKind::Measurements, "1");
    work.open();
    ASSERT_EQ(work.rowCount(), 1) << i;
    EXPECT_EQ(work.field("PznKProhlidce").asText(), note) << i;
    work.close();
    EXPECT_EQ(OpenError(work, QueryKind::Measurements, "2"), "") << i;
    EXPECT_EQ(work.field("PznKProhlidce").asText(), "krátká") << i;
    work.close();
  }
}

TEST_F(MeasurementTest, YesNoStoredAsNumberCannotBeReadAsYesNo) {
  auto tables = MeasurementTables();
  // The query opens all the same; the wrong type matters only once the value is asked for as
  // yes/no.
  tables.SetColumn("Mereni", "Prohlidka", ColType::Long);
  tables.addRow("Mereni", {{"Spotrebic_id", Cell::integer(1)}, {"Prohlidka", Cell::integer(1)}});
  connect(tables);
  work.setQuery(QueryKind::Measurements, "1");
  work.open();
  // The inner handler checks the wording and throws the exception again, so that EXPECT_THROW
  // still sees it and confirms its type.
  EXPECT_THROW(
      {
        try {
          work.field("Prohlidka").asBool();
        } catch (const SourceError& e) {
          EXPECT_STREQ(e.what(),
                       "Sloupec Prohlidka v dotazu na měření (tabulky Mereni, RevTechnik a MerPristroj) nelze číst "
                       "jako ano/ne. Změňte v Accessu jeho typ na Ano/Ne.");
          throw;
        }
      },
      SourceError);
}

TEST_F(MeasurementTest, MissingTablesAndColumnsAreNamed) {
  // A case removes either a whole table or one column; an empty string skips that step.
  // MissingTable names s.mdb by default, which is the file CaseSource writes.
  const struct {
    std::string removeTable, columnTable, column;
    std::string message;
  } cases[] = {
      {"Mereni", "", "", MissingTable("Mereni")},
      {"RevTechnik", "", "", MissingTable("RevTechnik")},
      {"MerPristroj", "", "", MissingTable("MerPristroj")},
      {"", "Mereni", "IzOdporTrIII", MissingColumn("IzOdporTrIII", "Mereni")},
      {"", "Mereni", "Spotrebic_id", MissingColumn("Spotrebic_id", "Mereni")},
      {"", "Mereni", "MerPristroj_id", MissingColumn("MerPristroj_id", "Mereni")},
      {"", "RevTechnik", "Osvedceni", MissingColumn("Osvedceni", "RevTechnik")},
      {"", "MerPristroj", "Id", MissingColumn("Id", "MerPristroj")},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.message);
    auto tables = SourceTables::Standard();
    if (!c.removeTable.empty()) tables.RemoveTable(c.removeTable);
    if (!c.column.empty()) tables.RemoveColumn(c.columnTable, c.column);
    CaseSource own(tables);
    EXPECT_EQ(OpenError(own.dataSet, QueryKind::Measurements, "1"), c.message);
  }
}

// Streamed appliances start the index on a thread of its own: the measurement queries then give
// what they give without it, a table or column the index needs is named as before, and a
// connection closed, or a data set reopened, while it is being read neither waits long nor fails.
TEST_F(MeasurementTest, IndexReadWhileTheAppliancesAreReadServesTheQueriesAsBefore) {
  // The failing cases matter as much as the good one: reading the appliances must not fail because
  // a table or column needed only for measurements is gone. The message belongs to the measurement
  // query.
  const struct {
    std::string removeTable, columnTable, column;
    std::string message;  // of the measurement query; "" when it opens
  } cases[] = {
      {"", "", "", ""},
      {"Mereni", "", "", MissingTable("Mereni")},
      {"", "Mereni", "IzOdporTrIII", MissingColumn("IzOdporTrIII", "Mereni")},
      {"", "RevTechnik", "Osvedceni", MissingColumn("Osvedceni", "RevTechnik")},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.message);
    auto tables = SourceTables::Standard();
    if (!c.removeTable.empty()) tables.RemoveTable(c.removeTable);
    if (!c.column.empty()) tables.RemoveColumn(c.columnTable, c.column);
    for (int i = 1; i <= 2; ++i) tables.addRow("RevTechnik", {{"Id", Cell::integer(i)}, {"Osoba", Cell::text("T")}});
    // i % 31 spreads the rows over appliances 0 to 30, and 0 is not among the customer's thirty. i
    // % 3 leaves every third row without a matching technician. The dates are scattered, 45419 for
    // i = 1, and no two rows of one appliance share a date, so the order rests on the sort alone.
    for (int i = 1; i <= 3000; ++i) {
      if (i <= 30) tables.addRow("Spotrebic", {{"Id", Cell::integer(i)}, {"Zakaznik_id", Cell::integer(1)}});
      if (c.removeTable == "Mereni") continue;
      tables.addRow("Mereni", {{"Id", Cell::integer(i)},
                               {"Spotrebic_id", Cell::integer(i % 31)},
                               {"RevTechnik_id", Cell::integer(i % 3)},
                               {"DatumRevize", Cell::date(45000 + (i * 7919) % 500)}});
    }
    // Two files with the same content: `plain` never reads appliances, so nothing starts its index
    // early, and its answers are the standard for `streamed`.
    CaseSource plain(tables), streamed(tables);
    std::vector<IdValue> ids;
    streamed.dataSet.setQuery(QueryKind::Appliances, "1");
    // Set after the query and before open. The loop then walks to the end to collect the Ids,
    // which the plan below needs.
    streamed.dataSet.setStreamed();
    streamed.dataSet.open();
    for (streamed.dataSet.first(); !streamed.dataSet.atEnd(); streamed.dataSet.next())
      ids.push_back(streamed.dataSet.field("Id").asId());
    streamed.dataSet.close();
    ASSERT_EQ(ids.size(), 30u);
    streamed.connection.planMeasurements(ids);
    for (const IdValue& id : ids) {
      SCOPED_TRACE(id.whole());
      const std::string error = OpenError(streamed.dataSet, QueryKind::Measurements, std::to_string(id.whole()));
      EXPECT_EQ(error, c.message);
      EXPECT_EQ(OpenError(plain.dataSet, QueryKind::Measurements, std::to_string(id.whole())), c.message);
      // After an error the data set is closed and has no columns to compare.
      if (!error.empty()) break;
      // Id shows that the right rows came in the right order, RevTechnik that the join was made,
      // and Datum that the dates belong to them.
      for (const char* column : {"Id", "RevTechnik", "Datum"})
        EXPECT_EQ(ColumnTexts(streamed.dataSet, column), ColumnTexts(plain.dataSet, column)) << column;
    }

    // Closed while the index is being read, and opened again: the next index is of the file as it is.
    streamed.dataSet.close();
    // The query is set before the connection closes and opened after it is connected again, so the
    // setting has to outlast the closing. The last close follows straight after the open, when the
    // index may still be being read.
    streamed.dataSet.setQuery(QueryKind::Appliances, "1");
    streamed.dataSet.setStreamed();
    streamed.connection.close();
    streamed.connection.open(streamed.folder.file("s.mdb"));
    streamed.dataSet.open();
    streamed.dataSet.close();
    streamed.connection.close();
  }
}

// The index is built on the first measurement query; a changed file must drop it.
TEST_F(MeasurementTest, ResultsFollowTheFileWhenItChanges) {
  // The first version of the file has a single measurement, so a stale index would show both in
  // the old text and in the missing second row.
  auto before = MeasurementTables();
  before.addRow("Mereni",
                {{"Id", Cell::integer(1)}, {"Spotrebic_id", Cell::integer(5)}, {"PznKProhlidce", Cell::text("staré")}});
  connect(before);
  work.setQuery(QueryKind::Measurements, "5");
  work.open();
  EXPECT_EQ(ColumnTexts(work, "PznKProhlidce"), (std::vector<std::string>{"staré"}));
  work.close();

  // Besides the changed and added notes, this version has a new technician and a measurement that
  // refers to him. Both the index and the joined table must be read anew to give his name.
  auto after = MeasurementTables();
  after.addRow("Mereni",
               {{"Id", Cell::integer(1)}, {"Spotrebic_id", Cell::integer(5)}, {"PznKProhlidce", Cell::text("nové")}});
  after.addRow("Mereni",
               {{"Id", Cell::integer(2)}, {"Spotrebic_id", Cell::integer(5)}, {"PznKProhlidce", Cell::text("další")}});
  after.addRow("RevTechnik", {{"Id", Cell::integer(3)}, {"Osoba", Cell::text("Nový technik")}});
  after.addRow("Mereni",
               {{"Id", Cell::integer(3)}, {"Spotrebic_id", Cell::integer(6)}, {"RevTechnik_id", Cell::integer(3)}});
  after.write(path);
  // Two writes in quick succession could carry the same modification time on a file system with
  // coarse time stamps. Moving it on makes the change certain to be seen.
  BumpModificationTime(path);
  // No setQuery is needed: the data set keeps its query and parameter after close.
  work.open();
  EXPECT_EQ(ColumnTexts(work, "PznKProhlidce"), (std::vector<std::string>{"nové", "další"}));
  EXPECT_EQ(OpenError(work, QueryKind::Measurements, "6"), "");
  EXPECT_EQ(ColumnTexts(work, "RevTechnik"), (std::vector<std::string>{"Nový technik, "}));

  // The other queries follow it too.
  after.addRow("Zakaznik", {{"Id", Cell::integer(1)}, {"Firma", Cell::text("Nová firma")}});
  after.write(path);
  // Writing the file sets its time back to the present, so each further bump is larger than the
  // last. With 10 seconds every time, two versions could end up with the same time.
  BumpModificationTime(path, 20);
  EXPECT_EQ(OpenError(work, QueryKind::CustomerList), "");
  EXPECT_EQ(ColumnTexts(work, "Firma"), (std::vector<std::string>{"Nová firma"}));

  // A password set since connecting, or a file that is gone, fails the query.
  testsupport::WriterOptions withPassword;
  withPassword.password = "heslo";
  after.write(path, withPassword);
  BumpModificationTime(path, 30);
  // The connection is not reopened in between: the password is noticed by the query itself, when
  // it finds the file changed.
  EXPECT_EQ(OpenError(work, QueryKind::Measurements, "5"),
            "Databáze je chráněná heslem. Odstraňte heslo v Accessu a otevřete ji znovu.");
  std::remove(path.c_str());
  EXPECT_EQ(OpenError(work, QueryKind::Measurements, "5"),
            "Soubor " + path + " neexistuje. Zkontrolujte cestu a název souboru.");
  // The failures above do not spoil the connection. Once the file is back without a password, the
  // next query succeeds and gives both rows of appliance 5.
  after.write(path);
  EXPECT_EQ(OpenError(work, QueryKind::Measurements, "5"), "");
  EXPECT_EQ(work.rowCount(), 2);
}

}  // namespace
}  // namespace dravelo::source

// Long values that several columns of one row point at: read right, once per row, and a row
// whose long values pass what a row may take fails with a reason the user can act on, in the
// reader, in the grid's query and not at all where the query leaves those columns out.
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "SharedLongValue.h"
#include "SourceTest.h"
#include "access/AccessFile.h"

namespace dravelo::sourcetest {
namespace {

const char* const kOverBudget =
    "Řádek tabulky Spotrebic v databázi s.mdb má dlouhé hodnoty větší než 64 MB; Dravelo takový řádek nepřečte. "
    "Zkontrolujte, zda soubor není poškozený (Zkomprimovat a opravit databázi).";

struct SharedCase {
  const char* name;
  int sharing;         // memo columns Sdilena1.. that point at Sdilena1's long value
  std::size_t length;  // characters of that value
  bool fitsBudget;
};
void PrintTo(const SharedCase& c, std::ostream* os) { *os << c.name; }

// Besides the shared value, the row has a long value of its own (Jina), which counts against the
// row's budget as well.
const SharedCase kSharedCases[] = {
    {"FewColumns", 3, 300000, true},
    // 16 times 4 MB less 1 KB, and Jina's 10 KB: just under 64 MB.
    {"UpToTheBudget", 16, (std::size_t{2} << 20) - 512, true},
    {"OverTheBudget", 17, (std::size_t{2} << 20) - 512, false},
};

std::string SharedValue(std::size_t length) {
  std::string value;
  value.reserve(length);
  for (std::size_t i = 0; value.size() < length; ++i) value.push_back(static_cast<char>('a' + i % 26));
  return value;
}

const std::string kOwnValue(5000, 'J');

class SharedLongValueTest : public ::testing::TestWithParam<SharedCase> {
 protected:
  void SetUp() override {
    const SharedCase& c = GetParam();
    auto tables = SourceTables::Standard();
    tables.SetColumn("Spotrebic", "Jina", ColType::Memo);
    NamedRow row = {{"Id", Cell::integer(1)},
                    {"Zakaznik_id", Cell::integer(1)},
                    {"Nazev", Cell::text("Vrtačka")},
                    {"Poznamka", Cell::text("krátká")},
                    {"Jina", Cell::text(kOwnValue)}};
    for (int i = 1; i <= c.sharing; ++i) {
      const std::string name = "Sdilena" + std::to_string(i);
      tables.SetColumn("Spotrebic", name, ColType::Memo);
      row[name] = Cell::text(i == 1 ? value : kPointsAtLongValue);
    }
    tables.addRow("Spotrebic", row);
    tables.write(folder.file("s.mdb"));
    ASSERT_EQ(PointMemosAtOneLongValue(folder.file("s.mdb"), "Spotrebic", "Sdilena1", value), c.sharing - 1);
  }

  const std::string value = SharedValue(GetParam().length);
  TempFolder folder;
};

TEST_P(SharedLongValueTest, TheReaderReadsEveryColumnOrFailsTheRow) {
  const SharedCase& c = GetParam();
  const auto db = access::Database::open(folder.file("s.mdb"));
  const auto table = db->findTable("Spotrebic");
  std::vector<int> all;
  for (std::size_t i = 0; i < table->columns().size(); ++i) all.push_back(static_cast<int>(i));
  auto cursor = db->scan(table, all);
  if (!c.fitsBudget) {
    try {
      cursor.next();
      ADD_FAILURE() << "the row was read";
    } catch (const access::AccessError& e) {
      EXPECT_EQ(std::string(e.what()), kOverBudget);
    }
    return;
  }
  ASSERT_TRUE(cursor.next());
  for (int i = 1; i <= c.sharing; ++i) {
    SCOPED_TRACE(i);
    const access::Value& v = cursor.get(static_cast<std::size_t>(table->findColumn("Sdilena" + std::to_string(i))));
    EXPECT_EQ(v.kind, access::Value::Kind::Text);
    EXPECT_TRUE(v.bytes == value);  // not EXPECT_EQ: a failure would print megabytes
  }
  EXPECT_EQ(cursor.get(static_cast<std::size_t>(table->findColumn("Jina"))).bytes, kOwnValue);
  EXPECT_EQ(cursor.get(static_cast<std::size_t>(table->findColumn("Poznamka"))).bytes, "krátká");
  EXPECT_FALSE(cursor.next());
}

// The grid's query reads every column; a query that names its columns never decodes the others.
TEST_P(SharedLongValueTest, AQueryFailsOnlyWhenItReadsTheColumns) {
  const SharedCase& c = GetParam();
  source::SourceDatabase connection;
  connection.open(folder.file("s.mdb"));
  source::SourceQuery grid("grid", connection);
  grid.setQuery(source::QueryKind::Appliances, "1");
  if (c.fitsBudget) {
    grid.open();
    ASSERT_EQ(grid.rowCount(), 1);
    EXPECT_TRUE(grid.field("Sdilena" + std::to_string(c.sharing)).asText() == value);
    EXPECT_EQ(grid.field("Jina").asText(), kOwnValue);
  } else {
    try {
      grid.open();
      ADD_FAILURE() << "the query opened";
    } catch (const source::SourceError& e) {
      EXPECT_EQ(std::string(e.what()), kOverBudget);
    }
    EXPECT_FALSE(grid.isOpen());
  }
  grid.close();

  grid.setQuery(source::QueryKind::Appliances, "1");
  grid.setColumns({"id", "Nazev", "Poznamka"});
  grid.open();
  ASSERT_EQ(grid.rowCount(), 1);
  ASSERT_EQ(grid.fieldCount(), 3);
  EXPECT_EQ(grid.fieldNameAt(0), "Id");
  EXPECT_EQ(grid.field("Nazev").asText(), "Vrtačka");
  EXPECT_EQ(grid.field("Poznamka").asText(), "krátká");
  EXPECT_FALSE(grid.hasField("Sdilena1"));
}

INSTANTIATE_TEST_SUITE_P(Rows, SharedLongValueTest, ::testing::ValuesIn(kSharedCases),
                         [](const ::testing::TestParamInfo<SharedCase>& info) { return info.param.name; });

}  // namespace
}  // namespace dravelo::sourcetest

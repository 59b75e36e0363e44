// Calculated columns of .accdb files: their stored results, read as the column's result type
// says; and the catalog's flags, not the name, telling system tables from the user's.
#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "AccessWriter.h"
#include "TableDump.h"
#include "TestTempFolder.h"
#include "ValueText.h"
#include "access/AccessFile.h"

namespace ts = dravelo::testsupport;
using dravelo::access::AccessError;
using dravelo::access::ColumnType;
using dravelo::access::Database;
using dravelo::accesstest::DescribeValue;
using ts::Cell;
using ts::ColType;
using ts::ColumnDef;

namespace {

// Turns a byte offset in the written file into the page number the message names.
constexpr std::uint32_t kPageSize = 4096;

// Binary mode keeps each byte at its place in the file: the damage test patches the string by
// offset and writes it back.
std::string ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream all;
  all << in.rdbuf();
  return all.str();
}

// One calculated column with the value given to the writer, and what the reader must return for
// it: the text of the value and the type code the column reports.
struct CalculatedCase {
  const char* name;
  ColumnDef column;
  Cell written;
  std::string read;  // DescribeValue of the value read
  ColumnType readAs;
};

// Cell::decimal takes the digits and the scale, so -1923076923 with 5 reads as -19230.76923;
// Cell::currency counts ten-thousandths, so 833333333 reads as 83333.3333. Each name becomes part
// of a test name, so it must be unique and hold only letters, digits and underscores.
std::vector<CalculatedCase> Cases() {
  const std::string longText(700, 'x');  // wrapped, past what a row keeps inline
  return {
      {"Text", ColumnDef::makeCalculated("Jmeno", ColType::Text), Cell::text("Novák, Jan"), "text \"Novák, Jan\"",
       ColumnType::Text},
      {"LongTextInline", ColumnDef::makeCalculated("Popis", ColType::Memo), Cell::text("krátký popis"),
       "text \"krátký popis\"", ColumnType::Memo},
      {"LongTextByReference", ColumnDef::makeCalculated("Popis", ColType::Memo), Cell::text(longText),
       "text \"" + longText + "\"", ColumnType::Memo},
      {"YesNoTrue", ColumnDef::makeCalculated("Bohaty", ColType::Boolean), Cell::boolean(true), "true",
       ColumnType::Boolean},
      {"YesNoFalse", ColumnDef::makeCalculated("Bohaty", ColType::Boolean), Cell::boolean(false), "false",
       ColumnType::Boolean},
      {"Decimal", ColumnDef::makeCalculated("Podil", ColType::Decimal), Cell::decimal(-1923076923, 5),
       "numeric -19230.76923", ColumnType::Numeric},
      {"Long", ColumnDef::makeCalculated("Delka", ColType::Long), Cell::integer(-12), "integer -12", ColumnType::Long},
      {"Double", ColumnDef::makeCalculated("Prumer", ColType::Double), Cell::real(2.5), "double 2.5",
       ColumnType::Double},
      {"Currency", ColumnDef::makeCalculated("Mesicne", ColType::Currency), Cell::currency(833333333),
       "currency 83333.3333", ColumnType::Currency},
      {"Date", ColumnDef::makeCalculated("Splatnost", ColType::DateTime), Cell::date(45000.25), "date 45000.25",
       ColumnType::DateTime},
      {"Null", ColumnDef::makeCalculated("Delka", ColType::Long), Cell::null(), "null", ColumnType::Long},
      // Declared as another type than the result's: the ResultType property decides.
      {"YesNoDeclaredInteger", ColumnDef::makeCalculated("Bohaty", ColType::Boolean, ColType::Integer),
       Cell::boolean(true), "true", ColumnType::Boolean},
      {"DecimalDeclaredDouble", ColumnDef::makeCalculated("Tydne", ColType::Decimal, ColType::Double),
       Cell::decimal(192307692307692, 10), "numeric 19230.7692307692", ColumnType::Numeric},
      {"CurrencyDeclaredDouble", ColumnDef::makeCalculated("Mesicne", ColType::Currency, ColType::Double),
       Cell::currency(-833), "currency -0.0833", ColumnType::Currency},
      {"SingleDeclaredDecimal", ColumnDef::makeCalculated("Pomer", ColType::Single, ColType::Decimal),
       Cell::single(0.5f), "single 0.5", ColumnType::Single},
  };
}

class Calculated : public testing::TestWithParam<CalculatedCase> {};

// The stored result reads as written, between ordinary columns that read on.
TEST_P(Calculated, StoredResultIsRead) {
  const CalculatedCase& c = GetParam();
  ts::TempFolder folder;
  const std::string path = folder.file("calc.accdb");
  ts::WriterOptions options;
  options.format = ts::JetFormat::Ace14;
  // Both rows hold the same result, followed once by a text and once by a null, so that a result
  // disturbing its neighbour can show in Mesto too.
  ts::writeAccessFile(
      path,
      {{"Osoby",
        {{"Id", ColType::Long}, c.column, {"Mesto", ColType::Text, 40}},
        {{Cell::integer(1), c.written, Cell::text("Brno")}, {Cell::integer(2), c.written, Cell::null()}}}},
      options);
  auto db = Database::open(path);
  auto table = db->findTable("Osoby");
  ASSERT_NE(table, nullptr);
  const auto& column = table->columns()[1];
  EXPECT_TRUE(column.calculated);
  EXPECT_TRUE(column.supported);
  // The type code is that of the result: YesNoDeclaredInteger is declared Integer yet must report
  // Boolean.
  EXPECT_EQ(column.typeCode, static_cast<std::uint8_t>(c.readAs));
  auto rows = db->scan(table, {0, 1, 2});
  for (int id = 1; id <= 2; ++id) {
    ASSERT_TRUE(rows.next());
    EXPECT_EQ(DescribeValue(rows.get(0)), "integer " + std::to_string(id));
    EXPECT_EQ(DescribeValue(rows.get(1)), c.read);
    EXPECT_EQ(DescribeValue(rows.get(2)), id == 1 ? "text \"Brno\"" : "null");
  }
  EXPECT_FALSE(rows.next());
}

INSTANTIATE_TEST_SUITE_P(Writer, Calculated, testing::ValuesIn(Cases()),
                         [](const auto& info) { return std::string(info.param.name); });

// A result whose stored length does not fit its slot or its type is damage, named with its page.
TEST(CalculatedDamage, BadLengthGivesTheDamagedPage) {
  ts::TempFolder folder;
  const std::string source = folder.file("source.accdb");
  ts::WriterOptions options;
  options.format = ts::JetFormat::Ace14;
  // 0x5A5A5A5A makes four equal bytes, a pattern to search the file for that is the same in either
  // byte order.
  ts::writeAccessFile(source,
                      {{"Osoby",
                        {{"Id", ColType::Long}, ColumnDef::makeCalculated("Delka", ColType::Long)},
                        {{Cell::integer(1), Cell::integer(0x5A5A5A5A)}}}},
                      options);
  const std::string bytes = ReadAll(source);
  // The result's length, then the result.
  const std::string stored("\x04\x00\x00\x00\x5A\x5A\x5A\x5A", 8);
  // The first match is taken as the result. `stored` is built with its size of 8, as its zero
  // bytes would otherwise end the string after the 0x04.
  const std::size_t at = bytes.find(stored);
  ASSERT_NE(at, std::string::npos);
  // Whole division gives the page: an offset of 20500 lies in page 5, which starts at 20480.
  const std::string page = std::to_string(at / kPageSize);
  struct Damage {
    const char* what;
    char length;
  };
  // Just the lowest byte of the little-endian length changes, the other three being zero, so the
  // stored length becomes 64 or 2 in place of 4, while a Long needs four bytes.
  const Damage damages[] = {{"longer than its slot", 0x40}, {"too short for a Long", 0x02}};
  for (const Damage& d : damages) {
    // Starts again from the intact bytes, so that each pass carries one damage alone.
    std::string damaged = bytes;
    damaged[at] = d.length;
    const std::string path = folder.file("damaged.accdb");
    // The temporary stream is closed at the end of this statement, so the file is written out
    // before it is opened. Both passes use the same name, which the expected message contains.
    std::ofstream(path, std::ios::binary | std::ios::trunc) << damaged;
    // Opening the file and finding the table stand outside the try: the damage lies in row data,
    // so the error must come from next() and not sooner.
    auto db = Database::open(path);
    auto rows = db->scan(db->findTable("Osoby"), {0, 1});
    try {
      rows.next();
      ADD_FAILURE() << d.what << ": read";
    } catch (const AccessError& e) {
      EXPECT_EQ(std::string(e.what()), "Soubor damaged.accdb je poškozený (stránka " + page +
                                           ", data tabulky Osoby). Opravte ho v Accessu příkazem Zkomprimovat a "
                                           "opravit databázi, nebo otevřete jeho zálohu.")
          << d.what;
    }
  }
}

// --tables lists what the catalog's flags call a user table, whatever its name; --dump reads
// any table of the catalog, system tables too.
TEST(CatalogFlags, DecideWhatIsListedAndEveryTableIsFound) {
  ts::TempFolder folder;
  const std::string path = folder.file("flags.accdb");
  ts::WriterOptions options;
  options.format = ts::JetFormat::Ace12;
  ts::AccessWriter writer(options);
  writer.addTable("Zakaznik", {{"Id", ColType::Long}});
  // The third argument is the catalog entry's flags: 0 makes a user table in spite of the MSys
  // name, while 0x80000000 and 0x00000002 below keep a table off the list.
  writer.addTable("MSysAccessStorage", {{"Id", ColType::Long}, {"Nazev", ColType::Text, 20}}, 0);
  writer.addTable("MSysSkryta", {{"Id", ColType::Long}}, 0x80000000u);
  writer.addTable("Skryta", {{"Id", ColType::Long}}, 0x00000002u);
  writer.addRow("Zakaznik", {Cell::integer(1)});
  writer.addRow("MSysAccessStorage", {Cell::integer(7), Cell::text("koren")});
  writer.addRow("MSysSkryta", {Cell::integer(8)});
  writer.addRow("Skryta", {Cell::integer(9)});
  writer.save(path);

  auto db = Database::open(path);
  std::ostringstream listing;
  dravelo::cli::listTables(*db, listing);
  EXPECT_EQ(listing.str(), "Zakaznik\t1\nMSysAccessStorage\t1\n");
  struct Dump {
    const char* table;
    const char* rows;
  };
  const Dump dumps[] = {
      {"msysaccessstorage", "{\"Id\": 7, \"Nazev\": \"koren\"}\n"},
      {"MSysSkryta", "{\"Id\": 8}\n"},
      {"Skryta", "{\"Id\": 9}\n"},
  };
  // Asks for the tables the listing leaves out as well, and for one in lower case, as names are
  // matched without regard to case.
  for (const Dump& d : dumps) {
    std::ostringstream out;
    dravelo::cli::dumpTable(*db, d.table, out);
    EXPECT_EQ(out.str(), d.rows) << d.table;
  }
  // The catalog itself is a system table like any other.
  const auto catalog = db->findTable("MSysObjects");
  ASSERT_NE(catalog, nullptr);
  // Only the Name column is scanned, so it is value 0 of each row whatever its position in the
  // catalog.
  auto rows = db->scan(catalog, {catalog->findColumn("Name")});
  std::vector<std::string> names;
  while (rows.next()) names.push_back(rows.get(0).bytes);
  // The catalog lists itself first, then the tables in the order they were added, the two unlisted
  // ones included.
  EXPECT_EQ(names, (std::vector<std::string>{"MSysObjects", "Zakaznik", "MSysAccessStorage", "MSysSkryta", "Skryta"}));
  // An unknown name gives null, not an exception.
  EXPECT_EQ(db->findTable("MSysNic"), nullptr);
}

}  // namespace

// Files as users have them: tables that gained columns after they had rows, Access 97 files in
// any single-byte code page, and front ends whose tables are links to another file.
#include <gtest/gtest.h>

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
using dravelo::access::Database;
using ts::Cell;
using ts::ColType;

namespace {

// Reads every row of `table` in the reference notation, one string per row.
std::vector<std::string> ReadAll(const Database& db, const std::string& name) {
  auto table = db.findTable(name);
  EXPECT_NE(table, nullptr) << name;
  if (!table) return {};
  std::vector<int> all;
  for (std::size_t i = 0; i < table->columns().size(); ++i) all.push_back(static_cast<int>(i));
  std::vector<std::string> out;
  auto rows = db.scan(table, all);
  while (rows.next()) {
    std::string line;
    for (std::size_t i = 0; i < rows.size(); ++i)
      line += (i ? " | " : "") + dravelo::accesstest::DescribeValue(rows.get(i));
    out.push_back(line);
  }
  return out;
}

// Rows stored before a column was added keep the columns they had; the others read as null.
struct AddedColumnCase {
  std::string name;
  ts::JetFormat format;
  std::vector<ts::ColumnDef> first;  // the table as its first rows were stored
  std::vector<Cell> before;          // one row of those
  ts::ColumnDef added;
  std::vector<Cell> after;  // a row stored once the column was there
};

void PrintTo(const AddedColumnCase& c, std::ostream* os) { *os << c.name; }

std::vector<AddedColumnCase> AddedColumnCases() {
  // Sixteen fixed-length columns, as in the file that showed the fault.
  std::vector<ts::ColumnDef> fixed;
  std::vector<Cell> fixedRow;
  for (int i = 0; i < 16; ++i) {
    fixed.push_back({"Cislo" + std::to_string(i), i % 2 ? ColType::Double : ColType::Long});
    fixedRow.push_back(i % 2 ? Cell::real(i + 0.5) : Cell::integer(1000 + i));
  }
  auto with = [](std::vector<Cell> row, Cell cell) {
    row.push_back(std::move(cell));
    return row;
  };
  std::vector<AddedColumnCase> cases;
  for (ts::JetFormat format : {ts::JetFormat::Jet4, ts::JetFormat::Jet3, ts::JetFormat::Ace14}) {
    const std::string tag = format == ts::JetFormat::Jet3 ? "Jet3" : format == ts::JetFormat::Jet4 ? "Jet4" : "Ace14";
    cases.push_back({"FirstTextColumn" + tag,
                     format,
                     fixed,
                     fixedRow,
                     {"Poznamka", ColType::Text, 40},
                     with(fixedRow, Cell::text("přidaný sloupec"))});
    cases.push_back({"FirstMemoColumn" + tag,
                     format,
                     {{"Id", ColType::Long}},
                     {Cell::integer(7)},
                     {"Memo", ColType::Memo},
                     {Cell::integer(8), Cell::text("poznámka")}});
    cases.push_back({"FixedColumnAfterText" + tag,
                     format,
                     {{"Id", ColType::Long}, {"Nazev", ColType::Text, 20}},
                     {Cell::integer(1), Cell::text("první")},
                     {"Cena", ColType::Currency},
                     {Cell::integer(2), Cell::text("druhý"), Cell::currency(12345)}});
    cases.push_back({"SecondTextColumn" + tag,
                     format,
                     {{"Nazev", ColType::Text, 20}},
                     {Cell::text("starý")},
                     {"Popis", ColType::Text, 20},
                     {Cell::text("nový"), Cell::text("popis")}});
  }
  return cases;
}

class AddedColumn : public testing::TestWithParam<AddedColumnCase> {};

TEST_P(AddedColumn, OlderRowsReadTheColumnAsNull) {
  const AddedColumnCase& c = GetParam();
  ts::TempFolder dir;
  const std::string path = dir.file("added.mdb");
  ts::WriterOptions options;
  options.format = c.format;
  ts::AccessWriter writer(options);
  writer.addTable("Tabulka", c.first);
  // Enough older rows to fill more than one page, then newer ones among them.
  constexpr int kOlder = 60;
  for (int i = 0; i < kOlder; ++i) writer.addRow("Tabulka", c.before);
  writer.addColumn("Tabulka", c.added);
  writer.addRow("Tabulka", c.after);
  writer.save(path);

  auto db = Database::open(path);
  // What the rows read as, in a file written with all columns from the start.
  std::vector<Cell> olderFull = c.before;
  olderFull.push_back(Cell::null());
  std::vector<ts::ColumnDef> all = c.first;
  all.push_back(c.added);
  const std::string expectedPath = dir.file("expected.mdb");
  ts::writeAccessFile(expectedPath, {{"Tabulka", all, {olderFull, c.after}}}, options);
  const auto expected = ReadAll(*Database::open(expectedPath), "Tabulka");
  ASSERT_EQ(expected.size(), 2u);

  const auto rows = ReadAll(*db, "Tabulka");
  ASSERT_EQ(rows.size(), kOlder + 1u);
  for (int i = 0; i < kOlder; ++i) EXPECT_EQ(rows[static_cast<std::size_t>(i)], expected[0]) << "row " << i;
  EXPECT_EQ(rows.back(), expected[1]);
}

INSTANTIATE_TEST_SUITE_P(Writer, AddedColumn, testing::ValuesIn(AddedColumnCases()),
                         [](const auto& info) { return info.param.name; });

// Access 97 text in the header's code page, or for code page 0 in that of the sort order.
struct CodePageCase {
  const char* name;
  int codePage;
  int sortOrder;
  std::string text;   // written and expected back; "" for a refused file
  int readIn;         // the code page the reader reads text in
  const char* error;  // part of the refusal, or nullptr
};

void PrintTo(const CodePageCase& c, std::ostream* os) { *os << c.name; }

const CodePageCase kCodePageCases[] = {
    {"Cp1250", 1250, 0x405, "Příliš žluťoučký kůň", 1250, nullptr},
    {"Cp1251", 1251, 0x419, "Съешь же ещё", 1251, nullptr},
    {"Cp1253", 1253, 0x408, "Ωμέγα ψ", 1253, nullptr},
    {"Cp1254", 1254, 0x41F, "Ağaç ışık İğne", 1254, nullptr},
    {"Cp1255", 1255, 0x40D, "שלום", 1255, nullptr},
    {"Cp1256", 1256, 0x401, "مرحبا بالعالم", 1256, nullptr},
    {"Cp1257", 1257, 0x425, "Ąžuolas ėjo", 1257, nullptr},
    {"Cp1258", 1258, 0x42A, "Đơn giá", 1258, nullptr},
    {"Cp874", 874, 0x41E, "สวัสดี", 874, nullptr},
    {"Cp437", 437, 0x409, "Çüé ½ ░▒▓", 437, nullptr},
    {"Cp852", 852, 0x405, "Čeština ůň", 852, nullptr},
    {"Cp866", 866, 0x419, "Привет", 866, nullptr},
    // Code page 0, "not specified": the sort order's language decides; ASCII reads exactly.
    {"UnspecifiedTurkish", 0, 0x41F, "Ankara 2024", 1254, nullptr},
    {"UnspecifiedGeneral", 0, 0x409, "plain text", 1252, nullptr},
    {"UnspecifiedArabic", 0, 0x401, "ASCII only", 1256, nullptr},
    // Multi-byte code pages are refused, never read as single bytes.
    {"Cp932", 932, 0x411, "", 0,
     "Texty databáze cp.mdb jsou v kódové stránce 932, kterou nelze číst: není jednobajtová. Převeďte databázi v "
     "Accessu do formátu Access 2000 nebo novějšího a otevřete ji znovu."},
    {"UnspecifiedJapanese", 0, 0x411, "", 0,
     "Texty databáze cp.mdb jsou v kódové stránce 932, kterou nelze číst: není jednobajtová (hlavička kódovou "
     "stránku neuvádí, tato patří k řazení databáze). Převeďte databázi v Accessu do formátu Access 2000 nebo "
     "novějšího a otevřete ji znovu."},
};

class Jet3CodePage : public testing::TestWithParam<CodePageCase> {};

TEST_P(Jet3CodePage, TextReadsInTheFilesCodePage) {
  const CodePageCase& c = GetParam();
  ts::TempFolder dir;
  const std::string path = dir.file("cp.mdb");
  ts::WriterOptions options;
  options.format = ts::JetFormat::Jet3;
  // A refused file gets ASCII text only, which the writer can encode in any code page.
  options.codePage = c.codePage;
  options.sortOrder = c.sortOrder;
  const std::string text = c.error ? "abc" : c.text;
  ts::writeAccessFile(path,
                      {{"Tabulka",
                        {{"Id", ColType::Long}, {"Text", ColType::Text, 100}, {"Memo", ColType::Memo}},
                        {{Cell::integer(1), Cell::text(text), Cell::text(text + " " + text)}}}},
                      options);
  if (c.error) {
    try {
      Database::open(path);
      FAIL() << "opened";
    } catch (const AccessError& e) {
      EXPECT_EQ(std::string(e.what()), c.error);
    }
    return;
  }
  auto db = Database::open(path);
  EXPECT_EQ(db->codePage(), c.codePage);
  EXPECT_EQ(db->textCodePage(), c.readIn);
  auto table = db->findTable("tabulka");
  ASSERT_NE(table, nullptr);
  auto rows = db->scan(table, {1, 2});
  ASSERT_TRUE(rows.next());
  EXPECT_EQ(rows.get(0).bytes, c.text);
  EXPECT_EQ(rows.get(1).bytes, c.text + " " + c.text);
  EXPECT_FALSE(rows.next());
}

INSTANTIATE_TEST_SUITE_P(Writer, Jet3CodePage, testing::ValuesIn(kCodePageCases),
                         [](const auto& info) { return std::string(info.param.name); });

// Linked tables are listed apart from the tables and never followed.
TEST(LinkedTables, AreNamedWithTheirFileAndNotRead) {
  ts::TempFolder dir;
  for (ts::JetFormat format : {ts::JetFormat::Jet4, ts::JetFormat::Jet3, ts::JetFormat::Ace12}) {
    const std::string path = dir.file("front.mdb");
    ts::WriterOptions options;
    options.format = format;
    ts::AccessWriter writer(options);
    writer.addTable("Mistni", {{"Id", ColType::Long}});
    writer.addRow("Mistni", {Cell::integer(1)});
    writer.addLinkedTable("Zakaznik", "C:\\Data\\zakaznici_be.mdb", "Zakaznik");
    writer.addLinkedTable("Mereni", "\\\\server\\sdilene\\mereni.mdb", "Mereni_2024");
    writer.save(path);

    auto db = Database::open(path);
    ASSERT_EQ(db->userTables().size(), 1u);
    EXPECT_EQ(db->userTables()[0].name, "Mistni");
    EXPECT_EQ(db->findTable("Zakaznik"), nullptr);
    ASSERT_EQ(db->linkedTables().size(), 2u);
    const auto* link = db->findLinkedTable("ZAKAZNIK");
    ASSERT_NE(link, nullptr);
    EXPECT_EQ(link->name, "Zakaznik");
    EXPECT_EQ(link->target, "C:\\Data\\zakaznici_be.mdb");
    EXPECT_FALSE(link->odbc);
    ASSERT_NE(db->findLinkedTable("mereni"), nullptr);
    EXPECT_EQ(db->findLinkedTable("mereni")->target, "\\\\server\\sdilene\\mereni.mdb");
    EXPECT_EQ(db->findLinkedTable("Mistni"), nullptr);
  }
}

// An attachment column is not read; --dump says so, and the rest of the row reads.
TEST(AttachmentColumn, IsShownAsNotReadAndTheRestOfTheRowReads) {
  ts::TempFolder dir;
  const std::string path = dir.file("priloha.accdb");
  ts::WriterOptions options;
  options.format = ts::JetFormat::Ace14;
  ts::writeAccessFile(path,
                      {{"Doklady",
                        {{"Id", ColType::Long},
                         {"Prilohy", ColType::Attachment},
                         {"Nazev", ColType::Text, 20},
                         {"Castka", ColType::Currency}},
                        {{Cell::integer(1), Cell::integer(17), Cell::text("faktura"), Cell::currency(15000)},
                         {Cell::integer(2), Cell::null(), Cell::null(), Cell::integer(3)}}}},
                      options);
  auto db = Database::open(path);
  auto table = db->findTable("Doklady");
  ASSERT_NE(table, nullptr);
  EXPECT_FALSE(table->columns()[1].supported);
  std::ostringstream out;
  dravelo::cli::dumpTable(*db, "Doklady", out);
  EXPECT_EQ(
      out.str(),
      "{\"Id\": 1, \"Prilohy\": {\"unsupported\": \"COMPLEX_TYPE\"}, \"Nazev\": \"faktura\", \"Castka\": \"1.5\"}\n"
      "{\"Id\": 2, \"Prilohy\": {\"unsupported\": \"COMPLEX_TYPE\"}, \"Nazev\": null, \"Castka\": \"3\"}\n");
}

}  // namespace

// The customer list, appliance, active-appliance, column probe and customer row queries, the
// value forms of every column type and the data layer's errors.
#include <gtest/gtest.h>

#include <cstdio>
#include <optional>
#include <vector>

#include "SourceTest.h"
#include "source/Customers.h"

namespace dravelo::source {
namespace {

using namespace dravelo::sourcetest;

std::vector<std::string> CustomerLines(TADODataSet& dataSet) {
  std::vector<std::string> lines;
  TDataSetCloser closer(dataSet);
  dataSet.SetQuery(Query::CustomerList);
  dataSet.Open();
  while (!dataSet.Eof()) {
    lines.push_back(dataSet.FieldByName("Id").AsString() + "=" + dataSet.FieldByName("Firma").AsString());
    dataSet.Next();
  }
  return lines;
}

using QueryTest = SourceTest;

TEST_F(QueryTest, CustomerListGivesEveryRowInStoredOrder) {
  auto tables = SourceTables::Standard();
  tables.AddRow("Zakaznik", {{"Id", Cell::Int(12)}, {"Firma", Cell::Text("Elektro Novák")}});
  tables.AddRow("Zakaznik", {{"Id", Cell::Int(3)}, {"Firma", Cell::Text("=A=B")}});
  tables.AddRow("Zakaznik", {{"Id", Cell::Int(7)}});
  tables.AddRow("Zakaznik", {{"Id", Cell::Int(8)}, {"Firma", Cell::Text("")}});
  Connect(tables);
  EXPECT_EQ(CustomerLines(work), (std::vector<std::string>{"12=Elektro Novák", "3==A=B", "7=", "8="}));
  EXPECT_FALSE(work.Active());

  work.SetQuery(Query::CustomerList);
  work.Open();
  EXPECT_EQ(work.RecordCount(), 4);
  EXPECT_EQ(work.FieldCount(), 11);
  EXPECT_EQ(work.FieldNameAt(0), "Id");
  EXPECT_EQ(work.FieldNameAt(10), "Poznamka2");
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(work.RecNo(), i);
    EXPECT_FALSE(work.Eof());
    work.Next();
  }
  EXPECT_TRUE(work.Eof());
  work.Next();  // at the end: stays there
  EXPECT_TRUE(work.Eof());
  EXPECT_EQ(work.RecNo(), 4);
  work.First();
  EXPECT_EQ(work.FieldByName("firma").AsString(), "Elektro Novák");
}

std::vector<std::pair<std::string, std::string>> Listed(TADOConnection& connection) {
  std::vector<std::pair<std::string, std::string>> list;
  for (const Customer& c : ListCustomers(connection)) list.emplace_back(c.id, c.name);
  return list;
}

// The front ends' list: the "Id=Firma" line split at its first "=", also when the Id's own text
// holds one; errors name the front ends' data set.
TEST_F(QueryTest, ListCustomersSplitsEachLineAtItsFirstEquals) {
  using List = std::vector<std::pair<std::string, std::string>>;
  auto tables = SourceTables::Standard();
  tables.AddRow("Zakaznik", {{"Id", Cell::Int(12)}, {"Firma", Cell::Text("Elektro Novák")}});
  tables.AddRow("Zakaznik", {{"Id", Cell::Int(3)}, {"Firma", Cell::Text("=A=B")}});
  tables.AddRow("Zakaznik", {{"Id", Cell::Int(7)}});
  Connect(tables);
  EXPECT_EQ(Listed(connection), (List{{"12", "Elektro Novák"}, {"3", "=A=B"}, {"7", ""}}));

  auto textIds = SourceTables::Standard();
  textIds.SetColumn("Zakaznik", "Id", ColType::Text);
  textIds.AddRow("Zakaznik", {{"Id", Cell::Text("a=b")}, {"Firma", Cell::Text("F")}});
  textIds.AddRow("Zakaznik", {{"Firma", Cell::Text("bez Id")}});
  CaseSource text(textIds);
  EXPECT_EQ(Listed(text.connection), (List{{"a", "b=F"}, {"", "bez Id"}}));

  auto noFirma = SourceTables::Standard();
  noFirma.RemoveColumn("Zakaznik", "Firma");
  noFirma.AddRow("Zakaznik", {{"Id", Cell::Int(1)}});
  CaseSource missing(noFirma);
  try {
    ListCustomers(missing.connection);
    ADD_FAILURE() << "no error";
  } catch (const EDatabaseError& e) {
    EXPECT_STREQ(e.what(), "ADODataSet_Funkce: Field 'Firma' not found");
  }
}

TEST_F(QueryTest, EmptyCustomerTableGivesNoRowsButItsColumns) {
  Connect(SourceTables::Standard());
  work.SetQuery(Query::CustomerList);
  work.Open();
  EXPECT_EQ(work.RecordCount(), 0);
  EXPECT_TRUE(work.Eof());
  EXPECT_TRUE(work.HasField("FIRMA"));
  EXPECT_TRUE(work.FieldByName("Firma").IsNull());
  EXPECT_EQ(work.FieldByName("Firma").AsString(), "");
}

class ApplianceQueryTest : public SourceTest {
 protected:
  void SetUp() override {
    tables.AddRow("Spotrebic", {{"Id", Cell::Int(10)}, {"Zakaznik_id", Cell::Int(1)}, {"Nazev", Cell::Text("Vrtačka")}});
    tables.AddRow("Spotrebic", {{"Id", Cell::Int(11)}, {"Zakaznik_id", Cell::Int(2)}, {"Nazev", Cell::Text("Cizí")}});
    tables.AddRow("Spotrebic", {{"Id", Cell::Int(12)},
                                {"Zakaznik_id", Cell::Int(1)},
                                {"Nazev", Cell::Text("Vyřazená")},
                                {"DatumVyrazeni", Cell::Date(44000)}});
    tables.AddRow("Spotrebic", {{"Id", Cell::Int(13)}, {"Zakaznik_id", Cell::Int(1)}, {"Nazev", Cell::Text("Pila")}});
    tables.AddRow("Spotrebic", {{"Id", Cell::Int(14)}, {"Zakaznik_id", Cell::Int(-5)}, {"Nazev", Cell::Text("Záporný")}});
    tables.AddRow("Spotrebic", {{"Id", Cell::Int(15)}, {"Nazev", Cell::Text("Bez zákazníka")}});
  }
  SourceTables tables = SourceTables::Standard();
};

TEST_F(ApplianceQueryTest, AppliancesOfOneCustomerIncludeRemovedOnes) {
  Connect(tables);
  grid.SetQuery(Query::Appliances, "1");
  grid.Open();
  EXPECT_EQ(grid.RecordCount(), 3);
  EXPECT_EQ(ColumnTexts(grid, "Nazev"), (std::vector<std::string>{"Vrtačka", "Vyřazená", "Pila"}));
  ASSERT_EQ(grid.FieldCount(), 23);
  const auto& columns = tables.Table("Spotrebic").columns;
  for (int i = 0; i < grid.FieldCount(); ++i) EXPECT_EQ(grid.FieldNameAt(i), columns[static_cast<std::size_t>(i)].name);
  grid.First();
  EXPECT_EQ(grid.FieldByName("Id").AsInteger(), 10);

  EXPECT_EQ(OpenError(work, Query::Appliances, "-5"), "");
  EXPECT_EQ(ColumnTexts(work, "Nazev"), (std::vector<std::string>{"Záporný"}));
  EXPECT_EQ(OpenError(work, Query::Appliances, "99"), "");
  EXPECT_EQ(work.RecordCount(), 0);
  EXPECT_TRUE(work.Eof());
}

TEST_F(ApplianceQueryTest, ActiveAppliancesLeaveOutRemovedOnes) {
  Connect(tables);
  work.SetQuery(Query::ActiveAppliances, "1");
  work.Open();
  EXPECT_EQ(ColumnTexts(work, "Nazev"), (std::vector<std::string>{"Vrtačka", "Pila"}));
}

TEST_F(ApplianceQueryTest, RemovalDateIsFoundInAnyLetterCase) {
  for (const std::string spelling : {"DatumVyrazeni", "DATUMVYRAZENI", "datumvyrazeni"}) {
    SCOPED_TRACE(spelling);
    auto renamed = SourceTables::Standard();
    renamed.SetColumn("Spotrebic", "DatumVyrazeni", ColType::DateTime, spelling);
    renamed.AddRow("Spotrebic", {{"Id", Cell::Int(1)}, {"Zakaznik_id", Cell::Int(1)}});
    renamed.AddRow("Spotrebic", {{"Id", Cell::Int(2)}, {"Zakaznik_id", Cell::Int(1)}, {spelling, Cell::Date(1)}});
    CaseSource own(renamed);
    TADODataSet& probe = own.dataSet;
    probe.SetQuery(Query::ColumnProbe);
    probe.Open();
    EXPECT_TRUE(probe.HasField("DatumVyrazeni"));
    probe.Close();
    probe.SetQuery(Query::ActiveAppliances, "1");
    probe.Open();
    EXPECT_EQ(ColumnTexts(probe, "Id"), (std::vector<std::string>{"1"}));
  }
}

TEST_F(QueryTest, WithoutRemovalDateTheProbeSaysSoAndTheActiveQueryFails) {
  auto tables = SourceTables::Standard();
  tables.RemoveColumn("Spotrebic", "DatumVyrazeni");
  Connect(tables);
  work.SetQuery(Query::ColumnProbe);
  work.Open();
  EXPECT_FALSE(work.HasField("DatumVyrazeni"));
  EXPECT_TRUE(work.HasField("nazev"));
  EXPECT_EQ(OpenError(work, Query::ActiveAppliances, "1"), MissingColumn("DatumVyrazeni", "Spotrebic"));
}

TEST_F(QueryTest, ColumnProbeReadsAtMostOneRow) {
  auto tables = SourceTables::Standard();
  Connect(tables);
  work.SetQuery(Query::ColumnProbe);
  work.Open();
  EXPECT_EQ(work.RecordCount(), 0);
  EXPECT_TRUE(work.HasField("DatumVyrazeni"));
  work.Close();

  connection.Close();
  tables.AddRow("Spotrebic", {{"Id", Cell::Int(1)}});
  tables.AddRow("Spotrebic", {{"Id", Cell::Int(2)}});
  Connect(tables);
  work.SetQuery(Query::ColumnProbe);
  work.Open();
  EXPECT_EQ(work.RecordCount(), 1);
  EXPECT_EQ(work.FieldByName("Id").AsInteger(), 1);
}

TEST_F(QueryTest, CustomerRowOrEmptyTextsWhenNoRowHasTheId) {
  auto tables = SourceTables::Standard();
  tables.AddRow("Zakaznik", {{"Id", Cell::Int(1)}, {"Firma", Cell::Text("První")}});
  tables.AddRow("Zakaznik", {{"Id", Cell::Int(2)}, {"Firma", Cell::Text("Druhá")}, {"Tel", Cell::Text("123")}});
  Connect(tables);
  work.SetQuery(Query::CustomerRow, "2");
  work.Open();
  EXPECT_EQ(work.RecordCount(), 1);
  EXPECT_EQ(work.FieldByName("Firma").AsString(), "Druhá");
  EXPECT_EQ(work.FieldByName("TEL").AsString(), "123");
  EXPECT_EQ(work.FieldByName("Email").AsString(), "");

  EXPECT_EQ(OpenError(work, Query::CustomerRow, "3"), "");
  EXPECT_TRUE(work.Eof());
  for (const char* column : {"Firma", "Ulice", "Mesto", "PSC", "IC", "Osoba", "Tel", "Email", "Poznamka1", "Poznamka2"}) {
    EXPECT_TRUE(work.FieldByName(column).IsNull()) << column;
    EXPECT_EQ(work.FieldByName(column).AsString(), "") << column;
  }
  EXPECT_EQ(work.FieldByName("Id").AsInteger(), 0);
}

TEST_F(QueryTest, AnIdThatIsNoIntegerFailsBeforeAnythingIsRead) {
  Connect(SourceTables::Standard());
  // Nothing may be read: with the file gone, reading would fail differently.
  std::remove(path.c_str());
  for (const std::string bad : {"", "abc", "12a", " 12", "12 ", "1.5", "1,5", "-", "+3", "0x10",
                                "99999999999999999999"}) {
    for (Query query : {Query::Appliances, Query::ActiveAppliances, Query::CustomerRow, Query::Measurements}) {
      EXPECT_EQ(OpenError(work, query, bad), "'" + bad + "' is not a valid integer value") << bad;
    }
  }
  EXPECT_EQ(OpenError(work, Query::CustomerRow, "1"), "Could not find file '" + path + "'.");
}

TEST_F(QueryTest, MissingTablesAndColumnsAreNamed) {
  const struct {
    std::string removeTable, removeColumnOf, removeColumn;
    Query query;
    std::string message;
  } cases[] = {
      {"Zakaznik", "", "", Query::CustomerList, MissingTable("Zakaznik")},
      {"Zakaznik", "", "", Query::CustomerRow, MissingTable("Zakaznik")},
      {"Spotrebic", "", "", Query::ColumnProbe, MissingTable("Spotrebic")},
      {"Spotrebic", "", "", Query::Appliances, MissingTable("Spotrebic")},
      {"Spotrebic", "", "", Query::ActiveAppliances, MissingTable("Spotrebic")},
      {"", "Spotrebic", "Zakaznik_id", Query::Appliances, MissingColumn("Zakaznik_id", "Spotrebic")},
      {"", "Spotrebic", "Zakaznik_id", Query::ActiveAppliances, MissingColumn("Zakaznik_id", "Spotrebic")},
      {"", "Zakaznik", "Id", Query::CustomerRow, MissingColumn("Id", "Zakaznik")},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.message);
    auto tables = SourceTables::Standard();
    if (!c.removeTable.empty()) tables.RemoveTable(c.removeTable);
    if (!c.removeColumn.empty()) tables.RemoveColumn(c.removeColumnOf, c.removeColumn);
    CaseSource own(tables);
    EXPECT_EQ(OpenError(own.dataSet, c.query, "1"), c.message);
  }
}

TEST_F(QueryTest, ColumnsAreFoundWithLetterCaseIgnored) {
  auto tables = SourceTables::Standard();
  tables.SetColumn("Spotrebic", "Nazev", ColType::Text, "NAZEV");
  tables.SetColumn("Spotrebic", "Typ", ColType::Text, "typ");
  tables.SetColumn("Spotrebic", "Poznámka Č", ColType::Text);
  tables.SetColumn("Spotrebic", "Kód@", ColType::Text);
  tables.AddRow("Spotrebic", {{"Zakaznik_id", Cell::Int(4)},
                              {"NAZEV", Cell::Text("Lampa")},
                              {"typ", Cell::Text("X")},
                              {"Poznámka Č", Cell::Text("p")},
                              {"Kód@", Cell::Text("k")}});
  Connect(tables);
  work.SetQuery(Query::Appliances, "4");
  work.Open();
  EXPECT_EQ(work.FieldByName("Nazev").AsString(), "Lampa");
  EXPECT_EQ(work.FieldByName("TYP").AsString(), "X");
  EXPECT_EQ(work.FieldNameAt(2), "NAZEV");
  for (const char* spelling : {"Poznámka Č", "POZNÁMKA Č", "poznámka č"})
    EXPECT_EQ(work.FieldByName(spelling).AsString(), "p") << spelling;
  EXPECT_EQ(work.FieldByName("KÓD@").AsString(), "k");
  // Only letters pair up: "@" and "`" differ by the same bit as "A" and "a".
  for (const char* other : {"Kód`", "Kod@", "Nazev ", "Naze", "Poznámka", ""}) EXPECT_FALSE(work.HasField(other)) << other;
}

TEST_F(QueryTest, ColumnsTheResultLacksNameTheDataSet) {
  auto tables = SourceTables::Standard();
  tables.RemoveColumn("Spotrebic", "KodRFID");
  tables.AddRow("Spotrebic", {{"Zakaznik_id", Cell::Int(1)}});
  Connect(tables);
  for (TADODataSet* dataSet : {&work, &grid}) {
    dataSet->SetQuery(Query::Appliances, "1");
    dataSet->Open();
    try {
      dataSet->FieldByName("KodRFID");
      ADD_FAILURE();
    } catch (const EDatabaseError& e) {
      EXPECT_EQ(std::string(e.what()), dataSet->Name() + ": Field 'KodRFID' not found");
    }
    EXPECT_FALSE(dataSet->HasField("KodRFID"));
  }
  // A closed data set has no columns at all.
  work.Close();
  EXPECT_THROW(work.FieldByName("Nazev"), EDatabaseError);
  EXPECT_FALSE(work.HasField("Nazev"));
}

TEST_F(QueryTest, AFormTheColumnDoesNotOfferIsRefusedEvenForNull) {
  auto tables = SourceTables::Standard();
  tables.SetColumn("Spotrebic", "Prohlidka", ColType::Long);
  tables.AddRow("Spotrebic", {{"Zakaznik_id", Cell::Int(1)}, {"Prohlidka", Cell::Int(1)}, {"Nazev", Cell::Text("x")}});
  tables.AddRow("Spotrebic", {{"Zakaznik_id", Cell::Int(1)}});
  Connect(tables);
  const struct {
    const char* column;
    const char* type;
  } cases[] = {{"Prohlidka", "Boolean"}, {"Nazev", "Integer"}, {"Poznamka", "Integer"}, {"DatumVyrazeni", "Integer"},
               {"Nazev", "DateTime"},    {"JmenProud", "DateTime"}, {"Nazev", "Boolean"}, {"JmenProud", "Boolean"}};
  work.SetQuery(Query::Appliances, "1");
  work.Open();
  for (int row = 0; row < 2; ++row) {
    for (const auto& c : cases) {
      const TField& field = work.FieldByName(c.column);
      const std::string type = c.type;
      try {
        if (type == "Boolean") field.AsBoolean();
        else if (type == "Integer") field.AsInteger();
        else field.AsDateTime();
        ADD_FAILURE() << c.column << " as " << c.type;
      } catch (const EDatabaseError& e) {
        EXPECT_EQ(std::string(e.what()), "Cannot access field '" + std::string(c.column) + "' as type " + type);
      }
    }
    work.Next();
  }
}

// One row per case: the customer table gets a column of each type; each row fills one.
TEST_F(QueryTest, ValueFormsOfEveryColumnType) {
  auto tables = SourceTables::Standard();
  for (const auto& [name, type] : std::vector<std::pair<std::string, ColType>>{
           {"Ano", ColType::Boolean}, {"Bajt", ColType::Byte}, {"Cele", ColType::Integer}, {"Dlouhe", ColType::Long},
           {"Mena", ColType::Currency}, {"Jednoducha", ColType::Single}, {"Dvojita", ColType::Double},
           {"Datum", ColType::DateTime}, {"Text", ColType::Text}, {"Memo", ColType::Memo}})
    tables.SetColumn("Zakaznik", name, type);
  const std::string longMemo(20000, 'x');
  const struct {
    const char* column;
    Cell cell;
    std::string text;
    std::optional<int> integer;  // AsInteger where the column offers it; none: out of range
  } cases[] = {
      {"Ano", Cell::Bool(true), "True", 0},
      {"Ano", Cell::Bool(false), "False", 0},
      {"Bajt", Cell::Int(255), "255", 255},
      {"Cele", Cell::Int(-32768), "-32768", -32768},
      {"Dlouhe", Cell::Int(-2147483647 - 1), "-2147483648", -2147483647 - 1},
      {"Dlouhe", Cell::Null(), "", 0},
      {"Mena", Cell::Currency(125000), "12,5", 12},
      {"Mena", Cell::Currency(135000), "13,5", 14},
      {"Mena", Cell::Currency(-1), "-0,0001", 0},
      {"Mena", Cell::Currency(30000), "3", 3},
      {"Jednoducha", Cell::Single(0.1f), "0,1", 0},
      {"Jednoducha", Cell::Single(-2.5f), "-2,5", -2},
      {"Dvojita", Cell::Double(0.1 + 0.2), "0,3", 0},
      {"Dvojita", Cell::Double(1.0 / 3), "0,333333333333333", 0},
      {"Dvojita", Cell::Double(3.5), "3,5", 4},
      {"Dvojita", Cell::Double(1e20), "1E20", std::nullopt},
      {"Datum", Cell::Date(45000.5), "15.3.2023 12:00:00", 0},
      {"Datum", Cell::Date(45000), "15.3.2023", 0},
      {"Datum", Cell::Date(-1.25), "29.12.1899 6:00:00", 0},
      {"Datum", Cell::Null(), "", 0},
      {"Text", Cell::Text("Žluťoučký kůň 😀 ‘a’"), "Žluťoučký kůň 😀 ‘a’", 0},
      {"Text", Cell::Text(""), "", 0},
      {"Memo", Cell::Text(longMemo), longMemo, 0},
  };
  int id = 0;
  for (const auto& c : cases) tables.AddRow("Zakaznik", {{"Id", Cell::Int(++id)}, {c.column, c.cell}});
  Connect(tables);
  work.SetQuery(Query::CustomerList);
  work.Open();
  ASSERT_EQ(work.RecordCount(), static_cast<int>(std::size(cases)));
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.column) + " " + c.text.substr(0, 30));
    const TField& field = work.FieldByName(c.column);
    EXPECT_EQ(field.AsString(), c.text);
    int column = 0;
    while (work.FieldNameAt(column) != c.column) ++column;
    EXPECT_EQ(work.TextAt(work.RecNo(), column), c.text);
    EXPECT_EQ(field.IsNull(), c.cell.kind == Cell::Kind::Null);
    const std::string name = c.column;
    if (name == "Ano") {
      EXPECT_EQ(field.AsBoolean(), c.cell.b);
    } else if (name == "Datum") {
      EXPECT_EQ(field.AsDateTime(), c.cell.kind == Cell::Kind::Null ? 0 : c.cell.d);
    } else if (name != "Text" && name != "Memo") {
      if (c.integer) EXPECT_EQ(field.AsInteger(), *c.integer);
      else EXPECT_THROW(field.AsInteger(), EDatabaseError);
    }
    work.Next();
  }
}

TEST_F(QueryTest, GridReadsAnyRowByPosition) {
  auto tables = SourceTables::Standard();
  tables.AddRow("Spotrebic", {{"Id", Cell::Int(1)}, {"Zakaznik_id", Cell::Int(9)}, {"JmenProud", Cell::Double(2.5)}});
  tables.AddRow("Spotrebic", {{"Id", Cell::Int(2)}, {"Zakaznik_id", Cell::Int(9)}, {"Nazev", Cell::Text("B")}});
  Connect(tables);
  grid.SetQuery(Query::Appliances, "9");
  grid.Open();
  const int nazev = 2, proud = 14;
  EXPECT_EQ(grid.FieldNameAt(proud), "JmenProud");
  EXPECT_EQ(grid.FieldTypeAt(proud), FieldType::Double);
  EXPECT_EQ(grid.FieldTypeAt(nazev), FieldType::Text);
  EXPECT_EQ(grid.TextAt(0, proud), "2,5");
  EXPECT_TRUE(grid.IsNullAt(0, nazev));
  EXPECT_EQ(grid.TextAt(1, nazev), "B");
  EXPECT_EQ(grid.RecNo(), 0);  // reading by position does not move
  EXPECT_THROW(grid.TextAt(2, 0), EDatabaseError);
  EXPECT_THROW(grid.TextAt(0, 23), EDatabaseError);
  EXPECT_THROW(grid.FieldAt(-1), EDatabaseError);
  EXPECT_EQ(grid.FieldAt(0).AsInteger(), 1);
}

// Long notes of a customer's appliances are read from the file again when asked for, not kept
// in the result: the rows read the same, moving forward, by position and again, and next to
// short notes and empty ones.
TEST_F(QueryTest, LongNotesReadWholeWhenAskedFor) {
  auto tables = SourceTables::Standard();
  std::vector<std::string> notes;
  for (int i = 0; i < 6; ++i) {
    std::string note;
    if (i % 3 == 0) {
      while (note.size() < 5000u * static_cast<unsigned>(i + 1)) note += "Přívod poškozen, vyměněn. " + std::to_string(i) + " ";
    } else if (i % 3 == 1) {
      note = "krátká " + std::to_string(i);
    }
    notes.push_back(note);
    tables.AddRow("Spotrebic", {{"Id", Cell::Int(i + 1)},
                                {"Zakaznik_id", Cell::Int(i == 4 ? 8 : 9)},
                                {"Nazev", Cell::Text("S" + std::to_string(i))},
                                {"Poznamka", note.empty() ? Cell::Null() : Cell::Text(note)}});
  }
  Connect(tables);
  grid.SetQuery(Query::Appliances, "9");
  grid.Open();
  const std::vector<std::string> expected = {notes[0], notes[1], notes[2], notes[3], notes[5]};
  EXPECT_EQ(ColumnTexts(grid, "Poznamka"), expected);
  EXPECT_EQ(ColumnTexts(grid, "Nazev"), (std::vector<std::string>{"S0", "S1", "S2", "S3", "S5"}));
  int poznamka = 0;
  while (poznamka < grid.FieldCount() && grid.FieldNameAt(poznamka) != "Poznamka") ++poznamka;
  ASSERT_LT(poznamka, grid.FieldCount());
  for (int row : {3, 0, 4, 3, 2}) {
    EXPECT_EQ(grid.TextAt(row, poznamka), expected[static_cast<std::size_t>(row)]) << row;
    EXPECT_EQ(grid.IsNullAt(row, poznamka), expected[static_cast<std::size_t>(row)].empty()) << row;
  }
  EXPECT_EQ(ColumnTexts(grid, "Poznamka"), expected);
}

TEST_F(QueryTest, QueryIsSetOnlyWhileClosed) {
  Connect(SourceTables::Standard());
  work.SetQuery(Query::CustomerList);
  work.Open();
  work.Open();  // already open: nothing happens
  EXPECT_THROW(work.SetQuery(Query::ColumnProbe), EDatabaseError);
  EXPECT_EQ(work.CurrentQuery(), Query::CustomerList);
  work.Close();
  EXPECT_THROW(work.RecordCount(), EDatabaseError);
  EXPECT_TRUE(work.Eof());
  TADODataSet fresh("ADODataSet1", connection);
  EXPECT_THROW(fresh.Open(), EDatabaseError);  // no query yet
}

TEST_F(QueryTest, Jet3TextInCodePage1250ReadsAsUnicode) {
  auto tables = SourceTables::Standard();
  tables.AddRow("Zakaznik", {{"Id", Cell::Int(1)}, {"Firma", Cell::Text("Příliš žluťoučký kůň")}});
  testsupport::WriterOptions options;
  options.format = testsupport::JetFormat::Jet3;
  options.codePage = 1250;
  Connect(tables, options);
  EXPECT_EQ(CustomerLines(work), (std::vector<std::string>{"1=Příliš žluťoučký kůň"}));
}

}  // namespace
}  // namespace dravelo::source
